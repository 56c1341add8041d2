// Stands in for a third-party library: loaded, made to leak, unloaded.
#include <cstdlib>
#include <thread>

extern "C" __attribute__((visibility("default"))) void leakFixtureLeak()
{
    // On a thread of its own, so no stale stack slot keeps the block reachable.
    std::thread([] {
        void *block = std::malloc(96);
        asm volatile("" : : "r"(block) : "memory");
    }).join();
}
