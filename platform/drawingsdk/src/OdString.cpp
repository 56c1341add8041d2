/*
 * Converts strings between wide characters and UTF-8, formats them printf-style and compares them
 * without regard to case.
 */
#include "OdString.h"

#include <QString>

#include <cstdarg>
#include <cwchar>
#include <vector>

OdString::OdString(const char *utf8) : m_s(QString::fromUtf8(utf8 ? utf8 : "").toStdWString()) {}

std::string OdString::toUtf8() const
{
    std::string ascii;
    ascii.reserve(m_s.size());
    for (wchar_t c : m_s) {
        // The first character beyond ASCII drops the partial copy and converts the whole string
        // through Qt.
        if (c >= 0x80)
            return QString::fromStdWString(m_s).toUtf8().toStdString();
        ascii.push_back(char(c));
    }
    return ascii;
}

OdString OdString::format(const wchar_t *fmt, ...)
{
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list args;
        va_start(args, fmt);
        // A short buffer gives a negative result, not the needed length, so the size grows
        // fourfold from 256 to at most 4194304 characters; failure there yields an empty string.
        const int n = std::vswprintf(buf.data(), buf.size(), fmt, args);
        va_end(args);
        if (n >= 0 && size_t(n) < buf.size())
            return OdString(std::wstring(buf.data(), size_t(n)));
        if (buf.size() > (1u << 20))
            return OdString();
        buf.resize(buf.size() * 4);
    }
}

int OdString::iCompare(const OdString &o) const
{
    return QString::fromStdWString(m_s).compare(QString::fromStdWString(o.m_s), Qt::CaseInsensitive);
}
