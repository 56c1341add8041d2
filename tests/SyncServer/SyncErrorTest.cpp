/*
 * Checks the text that sync errors write to a device: a time, the error kind, its fields and the
 * place with its line number. The fixture swaps the errors' clock for one that returns a settable
 * global, so expected lines can hold a literal time. lineOf gathers what writeTo sends into
 * memory, and a table of cases compares it byte for byte. Two shorter tests cover message texts,
 * the silent base class and the moment at which the time is taken.
 */
#include "FileError.h"
#include "NetworkError.h"
#include "QVTError.h"
#include "ServiceCallError.h"
#include "SyncError.h"
#include "SystemError.h"
#include "UploadFileError.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <memory>

namespace {

QDateTime g_now;
QDateTime fixedClock()
{
    return g_now;
}

class SyncErrorLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        SyncError::setClock(fixedClock);
    }
    // The clock is set through a static call, so without this the frozen time would carry over
    // into later tests of the same process.
    void TearDown() override { SyncError::setClock(nullptr); }

    static QByteArray lineOf(const SyncError &e)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        e.writeTo(&buffer);
        return buffer.data();
    }
};

TEST_F(SyncErrorLines, EachKindWritesItsOwnLine)
{
    // Sits exactly on the length limit. The cut case appends an "X" as character 101, so a cut
    // made one character late would show it.
    const QString hundred(100, QLatin1Char('m'));
    // Service-call errors take code, text, address, body and message in that order, while their
    // line puts address, code, message, text and body. The expected texts follow the order of the
    // line.
    struct Case
    {
        const char *label;
        std::shared_ptr<SyncError> error;
        QByteArray line;
    } cases[] = {
        {"network", std::make_shared<NetworkError>("http://h/a", 3, "SyncServer\\X", 12),
         "[2026-03-04T05:06:07] [NetworkError] [<http://h/a><Network Error: 3><3>] [SyncServer\\X(12)]\r\n"},
        {"network, 100 characters kept", std::make_shared<NetworkError>("u", 1, hundred, "s", 1),
         "[2026-03-04T05:06:07] [NetworkError] [<u><" + hundred.toUtf8() + "><1>] [s(1)]\r\n"},
        {"network, 101 characters cut to 100", std::make_shared<NetworkError>("u", 1, hundred + "X", "s", 1),
         "[2026-03-04T05:06:07] [NetworkError] [<u><" + hundred.toUtf8() + "><1>] [s(1)]\r\n"},
        {"service call, empty fields keep their brackets",
         std::make_shared<ServiceCallError>(401, "", "http://h/b", QByteArray(), "denied", "f", 7),
         "[2026-03-04T05:06:07] [ServiceCallError] [<http://h/b><401><denied><><>] [f(7)]\r\n"},
        {"service call, body as text and a long message whole",
         std::make_shared<ServiceCallError>(0, "Host not found", "u", QByteArray("{\"a\":\"表\"}"), hundred + "X",
                                            "f", 8),
         "[2026-03-04T05:06:07] [ServiceCallError] [<u><0><" + hundred.toUtf8()
             + "X><Host not found><{\"a\":\"\xe8\xa1\xa8\"}>] [f(8)]\r\n"},
        {"upload file", std::make_shared<UploadFileError>("/p/v.mp4", "http://h/up(HttpCode:500)", 299, "g", 9),
         "[2026-03-04T05:06:07] [UploadFileError] [</p/v.mp4><http://h/up(HttpCode:500)><299>] [g(9)]\r\n"},
        {"system", std::make_shared<SystemError>("Failed to open /x, access denied.", "h", 10),
         "[2026-03-04T05:06:07] [SystemError] [Failed to open /x, access denied.] [h(10)]\r\n"},
        {"file, empty path", std::make_shared<FileError>("", "打开失败", "i", 11),
         "[2026-03-04T05:06:07] [FileError] [<><\xe6\x89\x93\xe5\xbc\x80\xe5\xa4\xb1\xe8\xb4\xa5>] [i(11)]\r\n"},
        {"table engine", std::make_shared<QVTError>("no such field", "j", 12),
         "[2026-03-04T05:06:07] [QVTError] [no such field] [j(12)]\r\n"},
        {"nothing is escaped", std::make_shared<SystemError>("a] [b\nc", "k", 13),
         "[2026-03-04T05:06:07] [SystemError] [a] [b\nc] [k(13)]\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(lineOf(*c.error), c.line);
    }
}

TEST_F(SyncErrorLines, MessagesAndTheBase)
{
    // Without a message argument the text is built from the code, here 5.
    EXPECT_EQ(NetworkError("u", 5, "s", 1).message(), QString("Network Error: 5"));
    EXPECT_EQ(UploadFileError("p", "u", 5, "s", 1).message(), QString("Network SyncError: 5"));
    const ServiceCallError call(9, "t", "u", "b", "m", "s", 1);
    // The service code 9 is kept apart from the network code, which stays 0 for this kind.
    EXPECT_EQ(call.networkErrorCode(), 0);
    EXPECT_EQ(call.typeName(), QString("ServiceCallError"));
    // The whole message stays on the object; only the line is cut.
    EXPECT_EQ(NetworkError("u", 1, QString(150, 'x'), "s", 1).message().size(), 150);
    // The base writes nothing, not even the prefix.
    EXPECT_TRUE(lineOf(SyncError("Any", "m", "s", 1)).isEmpty());
}

TEST_F(SyncErrorLines, TimeIsThatOfConstruction)
{
    SystemError e("m", "s", 1);
    // Moves the clock after the error exists. A time read at writing would give 06:06:07 instead
    // of 05:06:07.
    g_now = g_now.addSecs(3600);
    EXPECT_TRUE(lineOf(e).startsWith("[2026-03-04T05:06:07]"));
}

} // namespace
