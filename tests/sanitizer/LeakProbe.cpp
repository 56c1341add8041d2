// A program that leaks on purpose, run by the leak-check tests:
//   LeakProbe own            leaks 128 bytes in this program's own code
//   LeakProbe module <path>  loads the module, lets it leak 96 bytes, unloads it
//   LeakProbe module-unmapped <path>
//                            the same, but the module is really unmapped (the
//                            C library's dlclose, past the one this build puts
//                            in every program)
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

void leakOwn()
{
    std::thread([] {
        char *block = new char[128];
        asm volatile("" : : "r"(block) : "memory");
    }).join();
}

int leakInModule(const char *path, bool unmap)
{
    void *module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 2;
    }
    auto leak = reinterpret_cast<void (*)()>(dlsym(module, "leakFixtureLeak"));
    if (!leak)
        return 2;
    leak();
    if (unmap) {
        auto realClose = reinterpret_cast<int (*)(void *)>(dlsym(RTLD_NEXT, "dlclose"));
        if (!realClose)
            return 2;
        realClose(module);
    } else {
        dlclose(module);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "own") == 0) {
        leakOwn();
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "module") == 0)
        return leakInModule(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "module-unmapped") == 0)
        return leakInModule(argv[2], true);
    std::fprintf(stderr, "usage: LeakProbe own | module <path> | module-unmapped <path>\n");
    return 2;
}
