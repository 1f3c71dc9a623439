// ReprocessParameters.txt reader: values by position, labels skipped up to their '='.
#include <cstdio>

#include "common/station/reprocess_parameters.h"
#include "common/text/text_lines.h"
#include "base/fatal.h"

using common::text::Format;

namespace common::station {

void ReadReprocessParameters(const std::string& path, ReprocessParameterRecord& parameters) {
    common::text::TextLineReader in;
    // A file that cannot be opened ends the program here. The reset below therefore only ever
    // happens for a readable file.
    if (!in.Open(path)) {
        os::FatalExit(Format(" Cannot open reprocess parameter file %s for reading ", path.c_str()), 1,
                      10.0);
    }
    ReprocessParameterRecord& p = parameters;
    p = ReprocessParameterRecord{};  // nothing of an earlier reading stays
    std::string line;
    if (in.ReadLine(line)) {
        // Only a first line that starts with "Version" after leading blanks is a version line. If
        // its value does not scan, the version is 1.5, so the four late reals are not read.
        if (common::text::TrimLeft(line).rfind("Version", 0) == 0) {
            if (!common::text::LabelledDouble(line, p.version)) {
                common::text::ReportWarning(Format("the Version line of %s does not scan, taking 1.5", path.c_str()));
                p.version = 1.5;
            }
        } else {
            in.PutBack(line);  // no Version line: the values start here
        }
    }

    // The values in file order; the first three integers are stored in reverse.
    struct Value {
        int32_t* integer;
        double* real;
    };
    // Pointers in file order: the first value line goes to firstIntegers[2] and the third to
    // firstIntegers[0]. The pointers stay valid because p is neither moved nor copied while they
    // are used.
    std::vector<Value> values = {
        {&p.firstIntegers[2], nullptr}, {&p.firstIntegers[1], nullptr}, {&p.firstIntegers[0], nullptr},
        {nullptr, &p.reals[0]}, {nullptr, &p.reals[1]}, {nullptr, &p.reals[2]},
        {nullptr, &p.reals[3]}, {nullptr, &p.reals[4]},
        {&p.integer9, nullptr}, {&p.interleave, nullptr},
        {nullptr, &p.real11}, {&p.integer12, nullptr},
    };
    // For example, version 1.6 reads 16 values and 1.5 reads 12. Below 1.6 the late reals take the
    // same values as the member defaults.
    const bool lateValues = p.version >= 1.6;
    if (lateValues) {
        for (double& late : p.late) values.push_back({nullptr, &late});
    } else {
        p.late = {1.0e6, 1.0e6, -1.0e6, -1.0e6};
    }

    int k = 0;
    for (const Value& value : values) {
        ++k;
        // On an early end the loop stops with one warning. Every value not yet read keeps its
        // default from the reset.
        if (!common::text::ReadLabelledLine(in, line)) {
            common::text::ReportWarning(Format("%s ends after %d of its %zu values", path.c_str(), k - 1,
                                               values.size()));
            break;
        }
        bool scanned = value.integer ? common::text::LabelledInt(line, *value.integer)
                                     : common::text::LabelledDouble(line, *value.real);
        // A value that does not scan keeps its default. The next value still comes from the next
        // line, so later values never shift.
        if (!scanned) {
            common::text::ReportWarning(Format("value %d on line %lld of %s does not scan: \"%.60s\"", k,
                                               static_cast<long long>(in.LineNumber()), path.c_str(),
                                               line.c_str()));
        }
    }
}

}  // namespace common::station
