// Text files of any origin read line by line and as "label = value" lines: any bytes are lines,
// none longer than what the file holds, and labelled values are read or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text/text_lines.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Inputs().Write("lines.txt", data, size);
    common::text::TextLineReader reader;
    if (!reader.Open(path)) std::abort();
    size_t bytes = 0;
    for (std::string line; reader.ReadLine(line);) {
        bytes += line.size();
        if (bytes > size) std::abort();
        int32_t whole = 0;
        double real = 0.0;
        common::text::LabelledInt(line, whole);
        common::text::LabelledDouble(line, real);
        common::text::PortablePath(common::text::LabelledText(line));
    }
    return 0;
}
