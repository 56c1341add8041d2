/*
 * Builds the UTF-8 what-text and the QString message from whichever string type the thrower has,
 * so both carry the same text.
 */
#include "ZYVException.h"

#include <cstring>

ZYVException::ZYVException() = default;

// The text ends at the first null character, for c_str() passes no length. m_message is built from
// m_what, which works because m_what is declared first.
ZYVException::ZYVException(const std::string &message, int code)
    : m_what(message.c_str()), m_code(code), m_message(QString::fromUtf8(m_what.c_str()))
{
}

ZYVException::ZYVException(const std::wstring &message, int code)
    : ZYVException(QString::fromStdWString(message), code)
{
}

ZYVException::ZYVException(const QString &message, int code)
    : m_what(message.toUtf8().toStdString()), m_code(code), m_message(message)
{
}

// A null pointer is allowed: the message stays empty and what() answers "Unknown exception".
ZYVException::ZYVException(const char *message, int code)
    : m_hasWhat(message != nullptr), m_code(code)
{
    if (message) {
        m_what = message;
        m_message = QString::fromUtf8(message);
    }
}

ZYVException::ZYVException(const wchar_t *message, int code)
    : m_hasWhat(message != nullptr), m_code(code)
{
    if (message) {
        m_message = QString::fromWCharArray(message);
        m_what = m_message.toUtf8().toStdString();
    }
}

ZYVException::ZYVException(const ZYVException &other) = default;

ZYVException &ZYVException::operator=(const ZYVException &other) = default;

ZYVException::~ZYVException() = default;

const char *ZYVException::what() const noexcept
{
    return m_hasWhat ? m_what.c_str() : "Unknown exception";
}
