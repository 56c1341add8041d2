// Page blocks: anonymous private mappings, populated when made. Blocks of
// the stocked size are mapped ahead by a thread of their own, once the
// program has asked for it.
#include "QVTPageBlock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qvtd {

namespace {

size_t pageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

// A zeroed mapping of whole pages, its pages present; null if refused.
void *mapPopulated(size_t bytes)
{
#ifdef MAP_POPULATE
    // (a mapping that could not be populated gets its pages on first use)
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#else
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    volatile char *c = static_cast<volatile char *>(p);
    for (size_t at = 0; at < bytes; at += pageSize())
        c[at] = 0;
    return p;
#endif
}

// Blocks of kStockedPageBlock bytes mapped ahead. The stock grows by one
// each time it is found empty, up to kMostStocked; the thread starts when
// the program turns it on (startPageThread), and again in a child of fork
// with the first such block asked for. It is woken (a futex call on each
// side) only when the stock is down to half, and then fills it up.
constexpr size_t kMostStocked = 16;

struct Stock {
    std::mutex lock;
    std::condition_variable wanted;
    std::vector<void *> ready;
    size_t want = 0;
    bool filling = false; // the thread is woken to fill the stock up to want
    bool enabled = false; // the program asked for the thread
    bool started = false;
    bool failed = false; // no thread: blocks are mapped when asked for
    Stock *before = nullptr; // the parent's, in a child of fork
};

// Never deleted: the thread may outlive static objects.
Stock *&stock()
{
    static Stock *s = new Stock;
    return s;
}

void feed(Stock *s)
{
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        s->wanted.wait(hold, [s] { return s->filling; });
        while (s->ready.size() < s->want) {
            hold.unlock();
            void *p = mapPopulated(kStockedPageBlock);
            hold.lock();
            if (!p) {
                s->want = s->ready.size(); // no memory now: grows again when found empty
                break;
            }
            s->ready.push_back(p);
        }
        s->filling = false;
    }
}

// A child of fork has no thread: it starts one of its own, with a stock of
// its own that begins with its copies of the blocks made ahead.
void lockStock() { stock()->lock.lock(); }
void unlockStock() { stock()->lock.unlock(); }
void restartStock()
{
    Stock *old = stock();
    old->lock.unlock();
    Stock *fresh = new Stock;
    fresh->enabled = old->enabled;
    fresh->ready.swap(old->ready);
    fresh->before = old;
    stock() = fresh;
}

// Called with the stock's lock held.
bool startFeeding(Stock *s)
{
    // The thread takes no signals meant for the program.
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    bool started = true;
    try {
        std::thread feeder([s] { feed(s); });
        // (named before it is let go, so that it shows named from the start)
        pthread_setname_np(feeder.native_handle(), "qvt pages");
        feeder.detach();
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (started) {
        static const int forkHandlers = pthread_atfork(lockStock, unlockStock, restartStock);
        (void)forkHandlers;
    }
    return started;
}

// A block made ahead, or null (none ready, or no thread to make them).
void *takeStocked()
{
    Stock *s = stock();
    void *p = nullptr;
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->enabled)
            return nullptr;
        if (!s->started && !s->failed) {
            s->started = startFeeding(s);
            s->failed = !s->started;
        }
        if (s->failed)
            return nullptr;
        if (!s->ready.empty()) {
            p = s->ready.back();
            s->ready.pop_back();
        } else {
            s->want = std::min(s->want + 1, kMostStocked);
        }
        if (!s->filling && s->ready.size() <= s->want / 2) {
            s->filling = true;
            wake = true;
        }
    }
    // (outside the lock, so that the thread does not wake to wait for it)
    if (wake)
        s->wanted.notify_one();
    return p;
}

} // namespace

bool startPageThread()
{
    Stock *s = stock();
    std::lock_guard<std::mutex> hold(s->lock);
    s->enabled = true;
    if (!s->started && !s->failed) {
        s->started = startFeeding(s);
        s->failed = !s->started;
    }
    return s->started;
}

size_t pageBlockBytes(size_t bytes)
{
    const size_t page = pageSize();
    return (bytes ? bytes + page - 1 : page) / page * page;
}

void *mapPageBlock(size_t bytes)
{
    const size_t size = pageBlockBytes(bytes);
    void *p = size == kStockedPageBlock ? takeStocked() : nullptr;
    if (!p)
        p = mapPopulated(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void unmapPageBlock(void *p, size_t bytes)
{
    if (p)
        munmap(p, pageBlockBytes(bytes));
}

} // namespace qvtd
