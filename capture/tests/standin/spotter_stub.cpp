// A small detector stand-in for the capture tests: spotter_stub <FF path> <subset file>.
//
// It records how it was called (arguments and nice value) in $ORVI_STUB_SPOTTER_LOG and appends
// one two-segment track per FF file to the subset file. $ORVI_STUB_SPOTTER_MODE picks a fault:
// "exit:<code>", "sleep:<ms>", "hang", or "malformed" (a record cut off in its summary line).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string ffPath = argv[1], subset = argv[2];
    const char* modeText = std::getenv("ORVI_STUB_SPOTTER_MODE");
    std::string mode = modeText ? modeText : "";
    if (const char* log = std::getenv("ORVI_STUB_SPOTTER_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s %s nice=%d\n", ffPath.c_str(), subset.c_str(), getpriority(PRIO_PROCESS, 0));
            std::fclose(f);
        }
    }
    if (mode == "hang")
        for (;;) pause();
    if (mode.rfind("sleep:", 0) == 0) usleep(static_cast<useconds_t>(std::atoi(mode.c_str() + 6)) * 1000);
    std::string name = ffPath.substr(ffPath.find_last_of('/') + 1);
    int camera = std::atoi(name.substr(3, 6).c_str());
    std::FILE* out = std::fopen(subset.c_str(), "ab");
    if (out == nullptr) return 3;
    std::fprintf(out, "%s\r\n%-38s\r\n%-27s\r\n", std::string(55, '-').c_str(), name.c_str(), "CAL_000000_20000101_000000_000.txt");
    if (mode == "malformed") {
        std::fprintf(out, "%06d 0001 00", camera);  // cut off mid-line
    } else {
        std::fprintf(out, "%06d 0001 0002 0029.97 005.0 001.0 001.0 003.0 045.0 090.0\r\n", camera);
        std::fprintf(out, "0010.0 0100.00 0200.00 000.00 000.00 000.00 000.00 000100\r\n");
        std::fprintf(out, "0011.0 0103.00 0202.00 000.00 000.00 000.00 000.00 000120\r\n");
    }
    std::fclose(out);
    if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
    return 0;
}
