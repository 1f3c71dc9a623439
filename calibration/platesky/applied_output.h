#pragma once
// The copy of the detection file that platesky writes. Both window programs put the "C.txt"
// file in the place of the night's detection file as soon as it exists, whatever platesky's
// exit code, so a copy that holds only part of the tracks would lose the rest of the night.
// The copy is therefore written under a temporary name beside the final one and renamed only
// once every track, the count line and the close have succeeded. Until then every way out
// removes it: the object's destructor, and every fatal exit (those of the shared readers
// included) through the fatal routine's hook.
#include <cstdint>
#include <string>

namespace common::detections {
struct FTPMeteorRecord;
}

namespace platesky {

class AppliedOutput {
public:
    AppliedOutput() = default;
    ~AppliedOutput();
    AppliedOutput(const AppliedOutput&) = delete;
    AppliedOutput& operator=(const AppliedOutput&) = delete;

    // Creates the temporary file with the detection file's header. Cannot: fatal, exit code 62.
    void Create(const std::string& appliedPath, const std::string& ffFolder,
                const std::string& calFolder);
    // Appends a track. Cannot: fatal, exit code 62.
    void Write(const common::detections::FTPMeteorRecord& track);
    // Writes the count line, closes the file and gives it its final name. Cannot: fatal, exit
    // code 62, and nothing is left under either name.
    void Finish(int32_t trackCount);

    const std::string& PartialPath() const { return partialPath_; }

private:
    void Discard();

    std::string appliedPath_;
    std::string partialPath_;
    bool open_ = false;
};

}  // namespace platesky
