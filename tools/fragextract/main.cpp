// fragextract: a cue camera's tracks with two fragment cameras' FF data of the same moments (extract_run.h).
#include <string>
#include <vector>

#include "lib/extract/extract_run.h"

int main(int argc, char** argv) {
    return extract::RunExtract(extract::ExtractKind::Fragments, std::vector<std::string>(argv + 1, argv + argc));
}
