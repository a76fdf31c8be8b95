// The system's font configuration library keeps its caches until the process
// ends and never frees them; the leak checker of the sanitizer build is told
// to let those go, and nothing else.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
