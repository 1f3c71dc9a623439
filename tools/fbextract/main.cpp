// fbextract: a cue camera's tracks with the filter bank's FF data of the same moments (extract_run.h).
#include <string>
#include <vector>

#include "lib/extract/extract_run.h"

int main(int argc, char** argv) {
    return extract::RunExtract(extract::ExtractKind::FilterBank, std::vector<std::string>(argv + 1, argv + argc));
}
