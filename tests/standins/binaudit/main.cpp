// binaudit: the stand-in FF validator, as the scheduler starts it:
//
//   binaudit <session folder>
//
// It records the call (standin_kit.h) and writes "ValidationLog.txt" in the session folder:
// one line per FF file, "<name> OK" or "<name> BAD". Exit codes: 0 done; 2 no folder given;
// a fault's own code.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/ff/ff_file.h"
#include "base/listing.h"
#include "tests/standins/standin_kit/standin_kit.h"

using common::ff::MTPcompression_UChar_FileValidity;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (auto code = standin::StartCall("binaudit", args)) return *code;
    if (args.size() != 1) {
        std::fprintf(stderr, "binaudit: usage: binaudit <session folder>\n");
        return 2;
    }
    std::string folder = args[0];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::ofstream log(folder + "ValidationLog.txt", std::ios::binary);
    for (const os::FolderEntry& entry : os::ListFolder(folder, "FF*.bin", os::ListWhat::Files)) {
        const bool good = MTPcompression_UChar_FileValidity((folder + entry.name).c_str()) == 0;
        log << entry.name << (good ? " OK" : " BAD") << "\r\n";
    }
    return 0;
}
