/*
 * Builds the exception from narrow, wide and Qt strings and checks that its QString message and
 * the UTF-8 text of what() agree, then throws, copies and assigns it. One Chinese text feeds five
 * of the table's rows, so a wrong conversion shows in at least one of the two forms.
 */
#include "ZYVException.h"

#include <gtest/gtest.h>

namespace {

const char kChineseUtf8[] = "打开项目失败！";

TEST(ZYVException, ConstructorTable)
{
    const QString chinese = QString::fromUtf8(kChineseUtf8);
    // The explicit length 5 keeps the NUL inside the std::string, yet both forms must end at "ab".
    // The null rows need their casts, since a bare nullptr would fit either pointer constructor.
    struct Case
    {
        const char *label;
        ZYVException e;
        QString message;
        const char *what;
    } cases[] = {
        {"default", ZYVException(), QString(), ""},
        {"std::string", ZYVException(std::string(kChineseUtf8), 3), chinese, kChineseUtf8},
        {"std::string stops at NUL", ZYVException(std::string("ab\0cd", 5), 0), "ab", "ab"},
        {"std::wstring", ZYVException(chinese.toStdWString(), 0), chinese, kChineseUtf8},
        {"QString", ZYVException(chinese, 0), chinese, kChineseUtf8},
        {"char*", ZYVException(kChineseUtf8, 0), chinese, kChineseUtf8},
        {"wchar_t*", ZYVException(L"打开项目失败！", 0), chinese, kChineseUtf8},
        {"null char*", ZYVException(static_cast<const char *>(nullptr), 0), QString(), "Unknown exception"},
        {"null wchar_t*", ZYVException(static_cast<const wchar_t *>(nullptr), 0), QString(), "Unknown exception"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.e.message(), c.message);
        EXPECT_STREQ(c.e.what(), c.what);
    }
    EXPECT_EQ(ZYVException(std::string("x"), 3).code(), 3);
}

TEST(ZYVException, CaughtAsStandardExceptionAndCopied)
{
    try {
        throw ZYVException(QStringLiteral("网络超时！"), 7);
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "网络超时！");
    }
    const ZYVException original(QStringLiteral("甲"), 5);
    ZYVException copy(original);
    EXPECT_EQ(copy.message(), original.message());
    EXPECT_EQ(copy.code(), 5);
    EXPECT_STREQ(copy.what(), original.what());
    ZYVException assigned;
    // The source is a temporary, so what() afterwards must read text that outlives it.
    assigned = ZYVException(static_cast<const char *>(nullptr), 2);
    EXPECT_STREQ(assigned.what(), "Unknown exception");
    EXPECT_EQ(assigned.code(), 2);
}

} // namespace
