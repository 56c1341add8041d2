#pragma once
// Failure of an SQLite call: the library's message and result code.
#include <exception>
#include <string>

namespace XSQLite {

class XSqlException : public std::exception
{
public:
    explicit XSqlException(std::string message, int code = 0) : m_msg(std::move(message)), m_code(code) {}
    const std::string &msg() const { return m_msg; }
    int code() const { return m_code; }
    const char *what() const noexcept override { return m_msg.c_str(); }

private:
    std::string m_msg;
    int m_code;
};

} // namespace XSQLite
