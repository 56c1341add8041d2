// The session-bus library keeps one buffer until exit; the suppression
// file is not always handed to the test process, so name it here too.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus\n";
}
