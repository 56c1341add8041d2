// The video export dialog of the 4D window, offscreen, with its picture
// under the test artifacts.
#include <ExportVideoDlg.h>
#include <HeaderFit.h>
#include <Sim4DFixture.h>
#include <Sim4DSavePaths.h>
#include <TestPaths.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks the video export dialog through its own widgets and getters: the resolution list, the
// disabled fields, the choice of a path, and the ways the dialog closes. The fixture puts its own
// provider in place of the save path question. The provider notes the caption, proposed name,
// filter and parent, then hands out the queued answers in order, so a test queues them before it
// clicks. With the queue empty it gives an empty string, the same as a cancelled choice. The
// provider captures the fixture, so TearDown clears it before the fixture is gone.
class ExportVideoDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Sim4DSavePaths::setProvider([this](QWidget *parent, const QString &caption, const QString &proposed,
                                           const QString &filter) {
            asked << caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
            parents << parent;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    void TearDown() override { Sim4DSavePaths::setProvider(nullptr); }

    QStringList answers;
    QStringList asked;
    QList<QWidget *> parents;
};

} // namespace

TEST_F(ExportVideoDlgTest, OffersTheCurrentSizeFirstAndTheFixedOnesAfter)
{
    ExportVideoDlg dlg(1366, 705, QStringLiteral("模拟A"));
    EXPECT_EQ(dlg.objectName(), QStringLiteral("ExportVideoDlg"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("视频导出"));
    QComboBox *box = dlg.resolutionBox();
    // The order matters as much as the words: a box index is later turned into a size by
    // frameSize, so index 3 has to be 1680 x 1050 both here and in the cases below.
    const QStringList texts = {QStringLiteral("1366 x 705(当前)"), QStringLiteral("2560 x 1600"),
                               QStringLiteral("1920 x 1080(1080P)"), QStringLiteral("1680 x 1050"),
                               QStringLiteral("1280 x 720(720P)"), QStringLiteral("1024 x 768")};
    ASSERT_EQ(box->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(box->itemText(i), texts.at(i)) << i;
    EXPECT_EQ(dlg.resolutionIndex(), 0);

    struct Case
    {
        int index;
        QSize size;
    };
    const QSize current(1366, 705);
    // Index 0 gives back the size passed in. 6 is one past the last entry and -1 is what a combo
    // box reports with nothing selected; both must give an invalid size.
    const Case cases[] = {{0, current},         {1, {2560, 1600}}, {2, {1920, 1080}}, {3, {1680, 1050}},
                          {4, {1280, 720}},     {5, {1024, 768}},  {6, QSize()},      {-1, QSize()}};
    for (const Case &c : cases)
        EXPECT_EQ(ExportVideoDlg::frameSize(c.index, current), c.size) << c.index;

    box->setCurrentIndex(3);
    EXPECT_EQ(ExportVideoDlg::frameSize(dlg.resolutionIndex(), current), QSize(1680, 1050));
}

TEST_F(ExportVideoDlgTest, ShowsTheWindowsTextsReadOnly)
{
    ExportVideoDlg dlg(800, 600, QStringLiteral("模拟A"));
    dlg.setDateRange(QStringLiteral("2024-03-04至2024-03-10"));
    dlg.setDuration(QStringLiteral("2.33333"));
    EXPECT_EQ(dlg.dateRangeEdit()->text(), QStringLiteral("2024-03-04至2024-03-10"));
    EXPECT_EQ(dlg.durationEdit()->text(), QStringLiteral("2.33333"));
    for (QLineEdit *edit : {dlg.pathEdit(), dlg.dateRangeEdit(), dlg.durationEdit()})
        EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();

    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Keys sent to the disabled field must not arrive, so typing cannot set a path past the save
    // question.
    QTest::keyClicks(dlg.pathEdit(), QStringLiteral("typed.mp4"));
    EXPECT_TRUE(dlg.path().isEmpty());
}

TEST_F(ExportVideoDlgTest, ACancelledSecondChoiceEmptiesThePathAndOkIsRefused)
{
    ExportVideoDlg dlg(1366, 705, QStringLiteral("模拟A"));
    // The first click takes the path, the second takes the empty answer. The second must clear the
    // earlier path, not leave it standing.
    answers << QStringLiteral("/tmp/one.mp4") << QString();
    dlg.selectPathButton()->click();
    EXPECT_EQ(dlg.path(), QStringLiteral("/tmp/one.mp4"));
    ASSERT_EQ(asked.size(), 1);
    // The proposed name is the simulation name given to the constructor, without an extension.
    EXPECT_EQ(asked.first(), QStringLiteral("保存文件|模拟A|视频文件 (*.mp4)"));
    EXPECT_EQ(parents.first(), &dlg);

    dlg.selectPathButton()->click();
    EXPECT_TRUE(dlg.path().isEmpty());

    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    {
        ModalAnswers boxes;
        dlg.okButton()->click();
        ASSERT_EQ(boxes.texts, QStringList{QStringLiteral("请先选择路径!")});
    }
    // result() is 0 both before a dialog closes and after a reject, so the visibility is what
    // tells that Ok left it open.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ExportVideoDlgTest, OkWithAPathAcceptsAndCancelRejects)
{
    {
        ExportVideoDlg dlg(1366, 705, QStringLiteral("模拟A"));
        answers << QStringLiteral("/tmp/two.mp4");
        // exec blocks in its own event loop, so the clicks are queued first and run once that loop
        // turns. Called before exec without the timer, they would not test closing a running
        // dialog.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.selectPathButton()->click();
            dlg.resolutionBox()->setCurrentIndex(3);
            dlg.okButton()->click();
        });
        EXPECT_EQ(dlg.exec(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.path(), QStringLiteral("/tmp/two.mp4"));
        EXPECT_EQ(dlg.resolutionIndex(), 3);
    }
    for (int way = 0; way < 2; ++way) {
        ExportVideoDlg dlg(1366, 705, QStringLiteral("模拟A"));
        QTimer::singleShot(0, &dlg, [&] {
            // Way 0 presses the Cancel button and way 1 the Escape key; both have to end exec with
            // Rejected.
            if (way == 0)
                dlg.cancelButton()->click();
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        EXPECT_EQ(dlg.exec(), int(QDialog::Rejected)) << way;
    }
}

TEST_F(ExportVideoDlgTest, Screenshot)
{
    ExportVideoDlg dlg(1366, 705, QStringLiteral("模拟A"));
    answers << QStringLiteral("/home/user/视频/模拟A.mp4");
    dlg.selectPathButton()->click();
    dlg.setDateRange(QStringLiteral("2024-03-04至2024-03-10"));
    dlg.setDuration(QStringLiteral("7"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The path and the range show whole, also a path chosen again while open.
    const auto cut = [&dlg] {
        QStringList fields;
        for (const QLineEdit *field : {dlg.pathEdit(), dlg.dateRangeEdit(), dlg.durationEdit()}) {
            // The text width alone is not enough, as the field also loses kTextMargins to its
            // frame and margins. A field that is too narrow is listed as "text: width < needed",
            // and an empty list means that all three fit.
            const int needed = field->fontMetrics().horizontalAdvance(field->text()) + testsupport::kTextMargins;
            if (field->width() < needed)
                fields << QStringLiteral("%1: %2 < %3").arg(field->text()).arg(field->width()).arg(needed);
        }
        return fields;
    };
    EXPECT_EQ(cut().join(QStringLiteral("; ")).toStdString(), "");
    dlg.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-export-video-dialog.png")));
    answers << QStringLiteral("/home/user/视频/第二期/样例楼进度模拟-主体结构.mp4");
    dlg.selectPathButton()->click();
    // Lets posted layout and resize events run before the fields are measured again with the
    // longer path.
    QCoreApplication::processEvents();
    EXPECT_EQ(cut().join(QStringLiteral("; ")).toStdString(), "");
}
