#pragma once
// The table engine's exception: a message text and an integer code.
// what() gives a fixed English tag, not the message; read message().
#include <QString>
#include <exception>

class KRVException : public std::exception
{
public:
    enum Code {
        General = 1,
        Syntax = 2,        // expression or SQL text does not parse
        UnknownName = 3,   // field or table not found
        File = 4,          // model file missing, damaged or foreign
        State = 5,         // call not allowed in this state (null handle, mode)
        Recursion = 6      // event handlers nested too deep
    };

    explicit KRVException(const QString &message, int code = General);
    const char *what() const noexcept override;
    QString message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};
