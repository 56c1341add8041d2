// Exported label files: names, collisions, keys, a folder that refuses them;
// a printed label read back from its page.
#include "QrDecode.h"

#include <QRWidget.h>
#include <QrLabelFiles.h>
#include <QrLabelPrinter.h>
#include <PrintQRTrackPlan.h>
#include <ProjectFixture.h>
#include <TestPaths.h>
#include <TrackingData.h>
#include <MirelProject.h>
#include <ProductConfig.h>
#include <QLabel>
#include <TempDir.h>
#include <TrackLabelContent.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace QrLabelFiles;

// Follows a label's name from cleaning to the finished file, including names that become equal or
// empty once cleaned.
TEST(QrLabelFilesTest, NamesLoseForbiddenCharactersAndCollisionsGetNumbers)
{
    testsupport::TempDir dir;
    struct Case
    {
        QString name, base;
    };
    const QList<Case> cases = {
        {QStringLiteral("桩1"), QStringLiteral("桩1")},
        {QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"), QStringLiteral("abcdefghij")},
        {QStringLiteral("\\/:*?\"<>|"), QString()},
        {QStringLiteral("..x"), QStringLiteral("..x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileBase(c.name), c.base) << c.name.toStdString();
    // An empty base is not replaced by a default name; the file is then just the extension.
    EXPECT_EQ(freePath(dir.path(), QString()), dir.path() + QStringLiteral("/.png"));

    Writer w(dir.path());
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The same name three times gives "桩1.png", "桩1_1.png" and "桩1_2.png": the first stays plain
    // and counting starts at 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.save(img, QStringLiteral("桩/1")));
    // The single character is forbidden, so the base is empty and the file becomes "/.png".
    EXPECT_TRUE(w.save(img, QStringLiteral("?")));
    EXPECT_EQ(w.written(), QStringList({dir.path() + QStringLiteral("/桩1.png"), dir.path() + QStringLiteral("/桩1_1.png"),
                                        dir.path() + QStringLiteral("/桩1_2.png"), dir.path() + QStringLiteral("/.png")}));
    // Loading each file again proves that a readable picture was written and not merely a path
    // recorded.
    for (const QString &p : w.written())
        EXPECT_FALSE(QImage(p).isNull()) << p.toStdString();
    EXPECT_EQ(w.summary(), QStringLiteral("导出成功!"));
}

TEST(QrLabelFilesTest, KeysOfDetailsAndOfEachElement)
{
    const QString key = trackingKey(7, 9);
    EXPECT_EQ(key, QStringLiteral("7;9"));
    // each element's label carries only its own pair
    EXPECT_EQ(elementKey(key, 101, QStringLiteral("pk-a")), QStringLiteral("7;9;101,pk-a"));
    // Built from the same detail key as the line before, so a trace of element 101 would show up
    // here.
    EXPECT_EQ(elementKey(key, 102, QStringLiteral("pk-b")), QStringLiteral("7;9;102,pk-b"));
    // The largest unsigned 64-bit id; handled as signed it would appear as -1.
    EXPECT_EQ(trackingKey(18446744073709551615ULL, 1), QStringLiteral("18446744073709551615;1"));
}

// Checks that each failed save is remembered with its path, that the summary lists them, and that
// one failure is enough to lose the success text.
TEST(QrLabelFilesTest, AFolderThatRefusesFilesListsThemAndIsNoSuccess)
{
    testsupport::TempDir dir;
    // a read-only folder (root writes there anyway) and a "folder" that is a file
    const QString readOnly = dir.path() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Reading and entering stay allowed and only writing is taken away, so the folder itself can
    // still be found.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString notAFolder = dir.path() + QStringLiteral("/plain.txt");
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList folders = {notAFolder};
    // Root ignores the missing write permission, so for root the saves would succeed and the
    // checks below would fail.
    if (geteuid() != 0)
        folders.append(readOnly);
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (const QString &folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        Writer w(folder);
        EXPECT_FALSE(w.save(img, QStringLiteral("a")));
        EXPECT_FALSE(w.save(img, QStringLiteral("b")));
        // An empty picture counts as a failure of its own, which makes three failed entries with
        // the two refused files.
        EXPECT_FALSE(w.save(QImage(), QStringLiteral("c")));
        EXPECT_TRUE(w.written().isEmpty());
        EXPECT_EQ(w.failed().size(), 3);
        EXPECT_NE(w.summary(), QStringLiteral("导出成功!"));
        EXPECT_TRUE(w.summary().contains(folder + QStringLiteral("/a.png")));
        EXPECT_TRUE(w.summary().contains(folder + QStringLiteral("/b.png")));
    }
    // a good label among failed ones is still written, and the end is no success
    Writer mixed(dir.path());
    EXPECT_TRUE(mixed.save(img, QStringLiteral("ok")));
    EXPECT_FALSE(mixed.save(QImage(), QStringLiteral("bad")));
    EXPECT_EQ(mixed.written().size(), 1);
    EXPECT_NE(mixed.summary(), QStringLiteral("导出成功!"));
    // Write permission is given back so that the temporary folder can be cleaned up.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Draws two element labels under one name and reads both files back, so a collision that overwrote
// the first label or swapped the two would be noticed.
TEST(QrLabelFilesTest, EverySavedLabelDecodesToItsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg not installed";
    testsupport::TempDir dir;
    Writer w(dir.path());
    const QString base = QStringLiteral("https://cloud.example.test/api/mirel-collaboration-service/v4/");
    QStringList texts;
    for (quint64 edo : {101ULL, 102ULL}) {
        const QString text = TrackLabelContent::scanLink(base, QStringLiteral("5"),
                                                         elementKey(trackingKey(7, 9), edo, QStringLiteral("pk")));
        QRWidget qr;
        qr.setQRData(text, 3);
        // Leaves a white border of 20 pixels on each side, as a reader needs clear space around
        // the code; a code 130 pixels wide gives a label of 170.
        QImage label(qr.width() + 40, qr.height() + 40, QImage::Format_RGB32);
        label.fill(Qt::white);
        // The temporary painter ends with this statement, so the picture is finished before it is
        // saved.
        QPainter(&label).drawImage(20, 20, qr.grab().toImage());
        ASSERT_TRUE(w.save(label, QStringLiteral("桩1")));
        texts.append(text);
    }
    // Stops the test if a file is missing, as the loop below indexes both lists up to 2.
    ASSERT_EQ(w.written().size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qrdecode::decodeImage(w.written()[i]), texts[i]);
}

// Takes a label through printing into a PDF and back, then checks each of the three results that
// print can give.
TEST(QrLabelPrinterTest, APrintedLabelDecodesFromThePage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "zbarimg or pdftoppm not installed";
    testsupport::TempDir dir;
    const QString pdf = dir.path() + QStringLiteral("/label.pdf");
    const QString text = TrackLabelContent::scanLink(QStringLiteral("https://cloud.example.test"), QStringLiteral("5"),
                                                     QStringLiteral("7;9"));
    QRWidget qr;
    qr.setQRData(text, 3);
    QPixmap label(qr.width() + 40, qr.height() + 40);
    label.fill(Qt::white);
    QPainter(&label).drawPixmap(20, 20, qr.grab());

    int asked = 0;
    // Stands in for the printer dialog: true means print with the settings made here, false means
    // cancelled.
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    EXPECT_EQ(QrLabelPrinter::print(label), QrLabelPrinter::Result::Printed);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(qrdecode::decodePdf(pdf, dir.path()), text);

    // cancelled: nothing printed; an empty picture is a failure
    QrLabelPrinter::setPrintDialogHook([](QPrinter &) { return false; });
    EXPECT_EQ(QrLabelPrinter::print(label), QrLabelPrinter::Result::Cancelled);
    // The hook still answers false, yet the result is a failure and not a cancel, so an empty
    // picture is told apart from a refusal by the user.
    EXPECT_EQ(QrLabelPrinter::print(QPixmap()), QrLabelPrinter::Result::Failed);
    // a printer that cannot write its file
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder does not exist, so the dialog is accepted but the output cannot be opened.
        printer.setOutputFileName(dir.path() + QStringLiteral("/no/such/folder/x.pdf"));
        return true;
    });
    EXPECT_EQ(QrLabelPrinter::print(label), QrLabelPrinter::Result::Failed);
    // The hook refers to locals of this test and must not outlive them.
    QrLabelPrinter::setPrintDialogHook({});
}

class PrintQRTrackPlanTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("qr"));
        // The plan needs a craft item above it, so the item is created first and its id passed on.
        plan = data.addPlan(QStringLiteral("跟踪计划1"), data.addCraft(QStringLiteral("项"), QStringLiteral("TrackItem")).id64()).id64();
    }
    void TearDown() override
    {
        // Tests leave hooks behind that refer to their locals, which are already gone at this
        // point, so the hook is emptied before anything can call it.
        QrLabelPrinter::setPrintDialogHook({});
        ProjectFixture::TearDown();
    }
    // Reads the first label found among the dialog's children, which holds the plan's name.
    static QString labelText(const PrintQRTrackPlan &dlg) { return dlg.findChild<QLabel *>()->text(); }
    testsupport::TrackingData data;
    quint64 plan = 0;
};

TEST_F(PrintQRTrackPlanTest, TheDialogShowsThePlanAndItsCodeAlsoForARemovedPlan)
{
    const QString expected = TrackLabelContent::planScanLink(ProductConfig::instance()->collaborationServiceUrl(),
                                                             project()->projectIdText(), plan);
    PrintQRTrackPlan dlg(nullptr, plan);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印"));
    EXPECT_EQ(dlg.parent(), nullptr);
    EXPECT_EQ(labelText(dlg), QStringLiteral("跟踪计划名称：跟踪计划1"));
    EXPECT_EQ(dlg.qrText(), expected);
    // Spelled out by hand beside the comparison above, so a change of the link's form is noticed
    // even though the expected link comes from the same function.
    EXPECT_TRUE(dlg.qrText().endsWith(QStringLiteral("?p=XJP;%1;%2").arg(project()->projectIdText()).arg(plan)));
    dlg.show();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-plan-qr.png"))));

    // No plan has this id: the name after the caption stays empty, but the code still carries the
    // id that was asked for.
    PrintQRTrackPlan removed(nullptr, plan + 1000);
    EXPECT_EQ(labelText(removed), QStringLiteral("跟踪计划名称："));
    EXPECT_TRUE(removed.qrText().endsWith(QStringLiteral(";%1").arg(plan + 1000)));
}

TEST_F(PrintQRTrackPlanTest, OkPrintsADecodableCodeAndCancelPrintsNothing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "zbarimg or pdftoppm not installed";
    testsupport::TempDir dir;
    const QString pdf = dir.path() + QStringLiteral("/plan.pdf");
    // Starts as true, so the check fails as well when the hook is never called.
    bool askedWhileOpen = true;
    PrintQRTrackPlan cancelled(nullptr, plan);
    cancelled.show();
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &printer) {
        askedWhileOpen = cancelled.isVisible();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The output file is set although the answer is a cancel; if anything were printed, the
        // file would exist and the check below would fail.
        return false;
    });
    cancelled.OnPrintSegmentTask();
    EXPECT_FALSE(askedWhileOpen) << "the dialog closes before the printer is chosen";
    EXPECT_FALSE(QFile::exists(pdf));

    PrintQRTrackPlan dlg(nullptr, plan);
    dlg.show();
    QrLabelPrinter::setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    dlg.OnPrintSegmentTask();
    // The dialog closes as accepted after printing.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(qrdecode::decodePdf(pdf, dir.path()), dlg.qrText());
}
