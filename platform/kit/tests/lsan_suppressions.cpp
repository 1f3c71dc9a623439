// The font library keeps a cache for the life of the process, which the leak checker of the
// address-sanitizer build reports at exit. It is not the kit's memory: leave it out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
