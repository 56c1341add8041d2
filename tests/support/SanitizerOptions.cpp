// Sanitizer defaults for every test binary, read by the runtimes at start-up,
// so a test run by hand behaves as under ./test.sh. Leaks are silenced only
// inside third-party libraries. Weak, so a test binary may name its own.
extern "C" {

__attribute__((weak)) const char *__asan_default_options()
{
    return "detect_leaks=1:strict_init_order=1";
}

__attribute__((weak)) const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

__attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libGLX_mesa\n"
           "leak:libGL.so\n"
           "leak:libEGL\n"
           "leak:swrast_dri\n"
           "leak:kms_swrast_dri\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libfontconfig\n"
           "leak:libfreetype\n"
           "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:libgst\n"
           "leak:libespeak-ng\n"
           "leak:libpulse\n";
}

} // extern "C"
