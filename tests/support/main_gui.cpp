// Test main for widget and OpenGL tests: one QApplication per binary.
// Test listing needs no display, so the application is made only to run.
#include <QApplication>
#include <cstring>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
