// The leak checker of the sanitizer build lets go what the outside libraries
// that a suite's tests start keep until the process ends, and nothing else:
// the suite's build names those libraries' suppression lines in
// DAPPLEX_KEPT_LEAKS.
extern "C" const char* __lsan_default_suppressions()
{
    return DAPPLEX_KEPT_LEAKS;
}
