#pragma once
// The shared routines' tests: the suite's temporary folders, which here also forget the log
// file a test pointed into them, and its whole-file reads and writes.
#include "lib/station/log.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace station::testing {

class TempFolder : public test_support::TempFolder {
public:
    using test_support::TempFolder::TempFolder;
    ~TempFolder() { SetLogFileName(""); }
};

using test_support::ReadAll;
using test_support::WriteAll;

}  // namespace station::testing
