/*
 * Swaps std::cout's buffer for its own in the constructor and puts the old one back in the
 * destructor, so nested captures must end in reverse order.
 */
#pragma once
// Collects what is written to std::cout while it lives.
#include <iostream>
#include <sstream>
#include <string>

namespace frametest {

class CoutCapture
{
public:
    CoutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    CoutCapture(const CoutCapture &) = delete;
    CoutCapture &operator=(const CoutCapture &) = delete;

    std::string text() const { return m_buffer.str(); }
    int lines() const
    {
        int count = 0;
        for (char c : m_buffer.str())
            count += c == '\n';
        return count;
    }

private:
    // Must stay declared before m_old, whose initialiser already uses it.
    std::stringstream m_buffer;
    std::streambuf *m_old;
};

} // namespace frametest
