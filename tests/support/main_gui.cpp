// Test main for widget and OpenGL tests: one QApplication per binary.
// Test listing needs no display, so the application is made only to run.
#include "WindowShots.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <gmock/gmock.h>

namespace {

// No test hands a popup or a held-down button on to the next.
class LeftoverCloser : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        const QStringList left = testsupport::closeLeftovers();
        if (!left.isEmpty())
            std::fprintf(stderr, "%s.%s left open: %s\n", test.test_suite_name(), test.name(),
                         left.join(QStringLiteral(", ")).toLocal8Bit().constData());
    }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverCloser);
    return RUN_ALL_TESTS();
}
