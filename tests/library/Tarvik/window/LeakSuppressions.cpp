// The window system's library, on the X11 driver, starts the system's
// message-bus library, which keeps its connection buffers until the process
// ends; the leak checker of the sanitizer build is told to let those go,
// and nothing else.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
