// A bridge that exports nothing but Initialize.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void Initialize() {}
