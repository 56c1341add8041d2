#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Reads a large file through read-only memory maps: a file below twice the
// window size is mapped whole, a larger one through two sliding windows, so
// reads that alternate between two regions do not map again each time.
// Without a mapping it reads the file plainly. The file descriptor is not
// owned. Reads never go past the end of the file: they return what there is.
class MappedFileReader {
public:
    // Views start at multiples of the granularity; a window is
    // granularity x 4096 bytes (256 MiB).
    static constexpr uint64_t kGranularity = 64 * 1024;

    MappedFileReader(int fd, bool useMapping);
    // For tests: a smaller granularity (a multiple of the page size) and
    // window.
    MappedFileReader(int fd, bool useMapping, uint64_t granularity, uint64_t window);
    ~MappedFileReader();
    MappedFileReader(const MappedFileReader &) = delete;
    MappedFileReader &operator=(const MappedFileReader &) = delete;

    size_t read(void *destination, size_t n);
    void seek(uint64_t offset);
    void skip(uint64_t n);
    void skipBack(uint64_t n);
    uint64_t tell() const { return m_position; }
    // n bytes, up to the first zero byte.
    std::string readString(size_t n);
    // n UTF-16 units, up to the first zero unit.
    std::u16string readWString(size_t n);
    uint64_t size() const { return m_size; }
    bool isValid() const { return m_fd >= 0; }
    void close();

    // 0 plain, 1 whole, 2 windowed.
    int mode() const { return m_mode; }
    // Views mapped so far (tests see that a seek into a window maps nothing).
    int mapCount() const { return m_maps; }
    // The slot serving reads: 0 (A) or 1 (B).
    int currentSlot() const { return m_current; }

private:
    struct Slot {
        const char *view = nullptr;
        uint64_t start = 0, length = 0;
    };
    void init(bool useMapping);
    bool map(Slot &s, uint64_t start, uint64_t length);
    void unmap(Slot &s);
    // Makes the current slot's view hold the position.
    bool place();

    int m_fd;
    uint64_t m_granularity, m_window;
    int m_mode = 0;
    Slot m_slots[2];
    int m_current = 0;
    uint64_t m_size = 0, m_position = 0;
    int m_maps = 0;
};
