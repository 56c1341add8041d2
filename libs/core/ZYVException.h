#pragma once
// The exception of the system's own libraries: a message to show, an
// integer code, and the message in UTF-8 as the what-text.
#include "KernovaExport.h"

#include <QString>

#include <exception>
#include <string>

class KERNOVA_EXPORT ZYVException : public std::exception
{
public:
    ZYVException();
    ZYVException(const std::string &message, int code = 0);
    ZYVException(const std::wstring &message, int code = 0);
    ZYVException(const QString &message, int code = 0);
    ZYVException(const char *message, int code = 0);
    ZYVException(const wchar_t *message, int code = 0);
    ZYVException(const ZYVException &other);
    ZYVException &operator=(const ZYVException &other);
    ~ZYVException() override;

    // The what-text, or "Unknown exception" when there is none.
    const char *what() const noexcept override;

    const QString &message() const { return m_message; }
    int code() const { return m_code; }

private:
    std::string m_what;
    bool m_hasWhat = true;
    int m_code = 0;
    QString m_message;
};
