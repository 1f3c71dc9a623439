/*
 * Derives a submission's name from a session folder name and a camera, and picks the serial for
 * that submission's next zip. It counts the zips already waiting in Submitted and already sent to
 * Transmitted, then steps past any serial whose zip name is still in use in either folder.
 */
#include "lib/station/zip_serial.h"

#include "common/station/captured_folder_names.h"
#include "base/files.h"
#include "base/listing.h"

namespace station {

using os::WithSlash;

bool IsSessionName(const std::string& name) { return common::station::MatchesNamePattern(name, "####_##_##_##_##_##"); }

std::string SubmissionName(const std::string& session, const std::string& camera) {
    return session.substr(0, 10) + "_" + camera + (session.size() > 10 ? session.substr(10, 10) : std::string());
}

std::string ZipFileName(const std::string& submissionName, int serial) {
    // A serial of 7 gives "_07.zip" and 12 gives "_12.zip"; a serial of 100 or more gets no extra
    // leading zero.
    return submissionName + (serial < 10 ? "_0" : "_") + std::to_string(serial) + ".zip";
}

std::vector<std::string> SubmissionZips(const std::string& folder, const std::string& submissionName) {
    return os::FileNames(folder, submissionName + "*.zip");
}

int ZipSerial(const std::string& submittedFolder, const std::string& transmittedFolder,
              const std::string& submissionName) {
    const std::string submitted = WithSlash(submittedFolder), transmitted = WithSlash(transmittedFolder);
    os::MakeFolders(submitted);
    os::MakeFolders(transmitted);
    // Example: Submitted holds _01 and _03 after _02 was removed, and Transmitted holds none, so k
    // = 1 + 2 = 3. Zip _03 exists, so the loop below moves on and returns 4.
    int serial = 1 + static_cast<int>(SubmissionZips(submitted, submissionName).size() +
                                      SubmissionZips(transmitted, submissionName).size());
    auto taken = [&](int k) {
        const std::string name = ZipFileName(submissionName, k);
        return !os::ListFolder(submitted, name, os::ListWhat::Everything).empty() ||
               !os::ListFolder(transmitted, name, os::ListWhat::Everything).empty();
    };
    while (taken(serial)) ++serial;
    return serial;
}

}  // namespace station
