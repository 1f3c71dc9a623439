// OrviGUI: the station operator's window. No command line: the current folder is the station.
#include "controller/orvi_gui.h"

int main() { return orvigui::RunOrviGui(); }
