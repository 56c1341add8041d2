// Test binaries that show OpenGL widgets: Mesa's driver allocations unwind to
// no frame that a leak suppression can match, so leak checking is off there.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0:strict_init_order=1";
}
