/*
 * Owns the descriptor of one regular file and serves bounds-checked reads at explicit offsets,
 * with the size taken once in open().
 */
#include "ModelData.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velo_trand {

ModelData::~ModelData()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool ModelData::open(const std::string &path, std::string &error)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    m_size = uint64_t(st.st_size);
    return true;
}

bool ModelData::read(uint64_t offset, size_t bytes, void *out) const
{
    // Subtracting after the offset test cannot wrap, while offset + bytes could: with size 100 and
    // offset 90, 10 bytes pass and 11 fail.
    if (m_fd < 0 || offset > m_size || bytes > m_size - offset) return false;
    char *p = static_cast<char *>(out);
    while (bytes > 0) {
        const ssize_t n = ::pread(m_fd, p, bytes, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the size recorded by open(), so the read fails.
        if (n <= 0) return false;
        p += n;
        offset += uint64_t(n);
        bytes -= size_t(n);
    }
    return true;
}

} // namespace velo_trand
