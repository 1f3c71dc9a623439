// scope2255 (no arguments; any are ignored)
#include "capture/scope2255/scope2255_run.h"

int main() { return scope2255::RunScope2255(); }
