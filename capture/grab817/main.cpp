#include "capture/grab817/run_817.h"

int main(int argc, char** argv) { return grab817::RunGrab817(argc, argv); }
