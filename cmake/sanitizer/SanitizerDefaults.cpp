// Sanitizer settings of a -DQUILLON_SANITIZE=ON build, linked into every
// program and test binary it makes: the runtimes read them at start-up, so a
// program that a test starts, or one run by hand, checks exactly as the
// tests do. ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still override them.
extern "C" {

// intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block whose
// address happens to sit at a certain page offset for one with an old glibc
// header and reads two words before it as a range; the leak check's thread
// tracer then dies now and then at exit ("Tracer caught signal 11") in
// binaries with many threads (llvmpipe, Qt). TLS blocks are still scanned
// as heap blocks reachable from each thread.
const char *__asan_default_options()
{
    return "detect_leaks=1:strict_init_order=1:intercept_tls_get_addr=0";
}

const char *__lsan_default_options()
{
    return "print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Leaks inside third-party libraries only, matched by module; never our own
// code.
const char *__lsan_default_suppressions()
{
    return "leak:libGLX_mesa\n"
           "leak:libGL.so\n"
           "leak:libGLX.so\n"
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
           "leak:libpulse\n"
           "leak:libsrt\n"
           // The docking system drops layout items when it moves or restores
           // docks; seen only with full unwinding (test_dock runs so).
           "leak:libqtadvanceddocking\n"
           // The same items under the fast unwinder, which stops inside Qt
           // (GL tests keep it: the full one deadlocks with llvmpipe's JIT).
           // Only a layout makes these items.
           "leak:QLayoutPrivate::createWidgetItem\n"
           // Qt's offscreen platform keeps its screen until the process ends.
           "leak:libqoffscreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QScreen::QScreen\n";
}

// Libraries stay mapped until the process ends. The OpenGL vendor library
// and its driver are unloaded when the display closes, before the leak check
// at exit; a block they leaked then unwinds into an unmapped module, which no
// suppression can name, and a third-party leak would fail the run. (The
// frame-pointer unwinder stops inside such libraries, so their frames are
// all the stack holds.) Exported from the executable, this definition comes
// before the C library's for every caller.
int dlclose(void *)
{
    return 0;
}

} // extern "C"
