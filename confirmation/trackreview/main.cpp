#include <string>
#include <vector>

#include "confirmation/trackreview/trackreview_run.h"

// Runs trackreview on the arguments after the program name.
int main(int argc, char** argv) {
    return trackreview::RunTrackreview(std::vector<std::string>(argv + 1, argv + argc));
}
