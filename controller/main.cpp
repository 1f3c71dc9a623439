// OrviGUI: the station operator's window. No command line: the current folder is the station.
#include <string>
#include <vector>

#include "controller/orvi_gui.h"

int main(int argc, char** argv) { return orvigui::RunOrviGui(std::vector<std::string>(argv + 1, argv + argc)); }
