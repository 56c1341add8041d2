/*
 * Checks that QRWidget paints codes that really scan and refuses texts it cannot show readably.
 * The widget is grabbed as an image, which is either passed to the external zbarimg program or
 * compared module by module with a code made directly by libqrencode. Where zbarimg is not
 * installed, decoding is skipped. Paint errors are observed through a temporary Qt message handler
 * that writes to a global list.
 */
#include "ControlShot.h"
#include "PictureMatch.h"
#include "QRWidget.h"
#include "TempDir.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <qrencode.h>

#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own. Clear
// it before each use.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages.append(msg);
}

// Renders the widget with a white quiet zone and reads it back with zbarimg.
QString decode(QRWidget &widget)
{
    const QImage code = widget.grab().toImage();
    // Adds 40 white pixels on each side, since scanners need a light border to find the code.
    QImage padded(code.width() + 80, code.height() + 80, QImage::Format_RGB32);
    padded.fill(Qt::white);
    // The temporary painter ends with this statement, so the image is complete before it is saved.
    QPainter(&padded).drawImage(40, 40, code);
    testsupport::TempDir dir;
    const QString file = dir.path() + "/code.png";
    padded.save(file);
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", "-Sbinary", file});
    // This also fails when the program cannot be started. The returned marker then differs from
    // the expected text and shows the cause.
    if (!zbar.waitForFinished(20000))
        return "<no decoder>";
    // Trimming removes the line end printed by zbarimg, so blanks at the ends of a text are not
    // compared.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

struct DecodeCase
{
    QString text;
    int level;
};

class QRDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(QRDecodeTest, DecodesBackToText)
{
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    QRWidget widget;
    widget.setQRData(GetParam().text, GetParam().level);
    EXPECT_EQ(widget.level(), GetParam().level);
    EXPECT_EQ(decode(widget), GetParam().text);
}

// The texts cover plain ASCII, mixed case, multi-byte UTF-8 and a URL, at three of the four
// correction levels.
INSTANTIATE_TEST_SUITE_P(Texts, QRDecodeTest,
                         ::testing::Values(DecodeCase{"EDO-1234567890", 3},
                                           DecodeCase{"mixed Case text", 0},
                                           DecodeCase{QString::fromUtf8("构件编号 B-12"), 3},
                                           DecodeCase{"https://example.invalid/a?b=1", 1}),
                         [](const ::testing::TestParamInfo<DecodeCase> &info) {
                             return "text" + std::to_string(info.index);
                         });

TEST(QRWidget, KeepsLevelOnInvalidValue)
{
    QRWidget widget;
    EXPECT_EQ(widget.size(), QSize(130, 130));
    widget.setQRData("x", 3);
    // 7 lies outside 0..3, so the level stays at 3, but the new text is still taken.
    widget.setQRData("y", 7);
    EXPECT_EQ(widget.level(), 3);
    EXPECT_EQ(widget.text(), "y");
    widget.setQRData("z", -1);
    EXPECT_EQ(widget.level(), 3);
}

TEST(QRWidget, ModulesFromTopLeftOverSmallerSide)
{
    QRWidget widget;
    widget.setQRData("A", 0);
    const QImage shot = widget.grab().toImage();
    saveControlShot(&widget, "QRWidget.png");
    // Encodes the same text at the lowest level as a reference. Version 0 lets the library choose
    // the smallest size that fits.
    QRcode *code = QRcode_encodeString("A", 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->width, 21); // version 1
    // About 6.19 pixels a module, not a whole number. Sampling at module centres, from 3 to 126,
    // keeps clear of the rounded edges.
    const double size = 130.0 / 21;
    // A module is black or white, each channel within 2 units.
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < 21; ++j) {
            const QPoint centre(int((j + 0.5) * size), int((i + 0.5) * size));
            // The data is stored row by row, and only the lowest bit says whether a module is
            // dark. The other bits must be masked off.
            const bool dark = code->data[i * 21 + j] & 1;
            ASSERT_EQ(bool(testsupport::colourNear(shot.pixelColor(centre), QColor(Qt::black), 2)), dark) << i << "," << j;
        }
    }
    // The library allocates the code, and the caller has to free it.
    QRcode_free(code);

    // The smaller side, 100, sets the code size, so columns beyond 100 must stay white.
    widget.setSize(200, 100);
    EXPECT_EQ(widget.size(), QSize(200, 100));
    const QImage wide = widget.grab().toImage();
    EXPECT_TRUE(testsupport::colourNear(wide.pixelColor(2, 2), QColor(Qt::black), 2)); // finder pattern corner
    for (int x = 101; x < 200; x += 7)
        for (int y = 0; y < 100; y += 7)
            ASSERT_TRUE(testsupport::colourNear(wide.pixelColor(x, y), QColor(Qt::white), 2)) << x << "," << y;
}

TEST(QRWidget, EmptyTextPaintsWhiteAndLogs)
{
    QRWidget widget;
    widget.setQRData(QString(), 2);
    g_messages.clear();
    // The handler is installed only around the grab, so the single message counted comes from
    // painting. The old handler is put back before any check can leave the test.
    QtMessageHandler old = qInstallMessageHandler(collect);
    const QImage shot = widget.grab().toImage();
    qInstallMessageHandler(old);
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_TRUE(g_messages.front().startsWith("QR FAIL: ")) << g_messages.front().toStdString();
    EXPECT_GT(g_messages.front().size(), QString("QR FAIL: ").size());
    for (int x = 0; x < 130; x += 13)
        for (int y = 0; y < 130; y += 13)
            ASSERT_TRUE(testsupport::colourNear(shot.pixelColor(x, y), QColor(Qt::white), 2));
}

// Every code the widget accepts scans at its size; texts it cannot carry,
// or only in modules too small to read, are refused with a reason.
TEST(QRWidget, AcceptedCodesScanAndTheRestAreRefused)
{
    // Without the decoder the test still checks which texts are accepted.
    const bool canDecode = !QStandardPaths::findExecutable("zbarimg").isEmpty();
    const QString nul = QStringLiteral("GJ;5;7") + QChar(0) + QStringLiteral("tail");
    // A code of version v has 17 + 4v modules a side. Version 26 has 121, which leaves little more
    // than one pixel each in a widget 130 wide.
    const struct {
        QString text;
        bool accepted;
    } cases[] = {
        {QString(40, 'k'), true},
        {QString(100, 'k'), true},
        {QString(140, 'k'), true},
        {QString(600, 'k'), false},  // version 26 at level H: below 2 pixels a module
        {QString(1500, 'k'), false}, // beyond version 40 at level H
        {nul, false},                // the encoder would stop at the NUL
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        QRWidget widget;
        widget.setQRData(c.text, 3);
        const QString problem = widget.problem();
        EXPECT_EQ(problem.isEmpty(), c.accepted) << problem.toStdString();
        if (problem.isEmpty() && canDecode) {
            EXPECT_EQ(decode(widget), c.text);
        }
    }
    // The density is judged at the widget's size.
    QRWidget widget;
    widget.setQRData(QString(140, 'k'), 3);
    // The same text was accepted at 130 pixels. It needs 65 modules a side, so 60 pixels give less
    // than one pixel each.
    widget.setSize(60, 60);
    EXPECT_FALSE(widget.problem().isEmpty());
}

} // namespace
