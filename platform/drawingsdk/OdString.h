#pragma once
#include <string>

// Wide text of the drawing database; UTF-8 in and out.
class OdString
{
public:
    OdString() = default;
    OdString(const wchar_t *s) : m_s(s ? s : L"") {}
    OdString(std::wstring s) : m_s(std::move(s)) {}
    // From UTF-8.
    OdString(const char *utf8);

    const wchar_t *c_str() const { return m_s.c_str(); }
    const std::wstring &str() const { return m_s; }
    bool isEmpty() const { return m_s.empty(); }
    int getLength() const { return int(m_s.size()); }
    std::string toUtf8() const;

    // printf-style formatting of wide text ("%1.0f mm").
    static OdString format(const wchar_t *fmt, ...);

    int compare(const OdString &o) const { return m_s.compare(o.m_s); }
    // Case-insensitive comparison (Unicode case folding).
    int iCompare(const OdString &o) const;

    bool operator==(const OdString &o) const { return m_s == o.m_s; }
    bool operator!=(const OdString &o) const { return m_s != o.m_s; }
    bool operator<(const OdString &o) const { return m_s < o.m_s; }

private:
    std::wstring m_s;
};
