/*
 * Stores message and code; what() returns a literal, so it cannot throw.
 */
#include "KRVException.h"

KRVException::KRVException(const QString &message, int code) : m_message(message), m_code(code) {}

const char *KRVException::what() const noexcept
{
    return "KRVException";
}
