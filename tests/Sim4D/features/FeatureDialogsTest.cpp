// The five add-or-edit dialogs offscreen: the shared frame (task tie, day
// count, checks, Esc and close), each kind's own widgets and content, the
// key-frame text read back by jq, and pictures under the test artifacts.
#include "FeatureFixture.h"

#include <ColorAnimatonAddDlg.h>
#include <ContextMenuTableView.h>
#include <FeatureAnimationChoosers.h>
#include <FeatureAnimationWriter.h>
#include <FeatureKeyFrame.h>
#include <Global.h>
#include <MirelProject.h>
#include <PathAnimatonAddDlg.h>
#include <PicAnimatonAddDlg.h>
#include <ShowHideAnimatonAddDlg.h>
#include <Singleton.h>
#include <TestPaths.h>
#include <TextAnimatonAddDlg.h>
#include <vgx/CColor.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// One row for each kind of dialog, so that the checks on the shared frame run for all five with
// their own texts.
struct Kind {
    const char *what;
    int type;
    const char *title;
    const char *defaultName;
    // Kept per kind because the picture dialog ends this message with an exclamation mark and the
    // others do not.
    const char *dateMessage;
    // Creates the bare dialog without a parent. The caller owns it and still has to call init().
    std::function<FeatureAnimationDlg *()> make;
};

// The order is relied on elsewhere: the index is the type minus 1, so kinds()[3] is the path
// dialog of type 4, and the picture names in the Screenshots test follow the same order.
const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k{
        {"text", 1, "文字动画设置", "文字动画", "开始日期不能大于结束日期", [] { return new TextAnimatonAddDlg; }},
        {"picture", 2, "图片动画设置", "图片动画", "开始日期不能大于结束日期!", [] { return new PicAnimatonAddDlg; }},
        {"colour", 3, "颜色动画设置", "颜色动画", "开始日期不能大于结束日期", [] { return new ColorAnimatonAddDlg; }},
        {"path", 4, "路径动画设置", "路径动画", "开始日期不能大于结束日期", [] { return new PathAnimatonAddDlg; }},
        {"show/hide", 5, "显隐动画设置", "显隐动画", "开始日期不能大于结束日期", [] { return new ShowHideAnimatonAddDlg; }},
    };
    return k;
}

// The content the kind's dialog would write.
Json::Value contentOf(FeatureAnimationDlg *dialog)
{
    if (auto *d = qobject_cast<TextAnimatonAddDlg *>(dialog))
        return d->content();
    // The file name is an argument because it depends on the id of the row, which the dialog does
    // not know; the tests expect this name back as picName.
    if (auto *d = qobject_cast<PicAnimatonAddDlg *>(dialog))
        return d->content(QStringLiteral("1.png"));
    if (auto *d = qobject_cast<ColorAnimatonAddDlg *>(dialog))
        return d->content();
    if (auto *d = qobject_cast<ShowHideAnimatonAddDlg *>(dialog))
        return d->content();
    // The path dialog ends here: its points and direction are held by the command, so it has no
    // content to ask for.
    return Json::Value(Json::objectValue);
}

} // namespace

// Gives each test three tasks, a project folder of its own and a small picture. Tests make a
// dialog through open() or directly, set its widgets as a user would, and read the result from the
// dialog or from a written row. The project folder and the choosers are shared by the process, so
// TearDown resets them.
class FeatureDialogsTest : public FeatureFixture
{
protected:
    void SetUp() override
    {
        FeatureFixture::SetUp();
        m_taskA = addTask(QStringLiteral("基础"), QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"), 1);
        m_taskB = addTask(QStringLiteral("主体"), QStringLiteral("2024-04-01"), QStringLiteral("2024-05-15"), 2);
        // An empty start and an end that is not a date: this task can be checked but has no dates
        // to copy.
        m_taskC = addTask(QStringLiteral("无日期"), QString(), QStringLiteral("bad"), 3);
        ASSERT_TRUE(m_dir.isValid());
        m_appDirBefore = Singleton<Global>::instance()->projectAppDir;
        Singleton<Global>::instance()->projectAppDir = m_dir.path() + QLatin1Char('/');
        m_picture = m_dir.path() + QStringLiteral("/pic.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(m_picture));
    }
    void TearDown() override
    {
        // Both choosers are static and would otherwise carry a lambda of this test into the next
        // one.
        FeatureAnimationChoosers::setColorChooser({});
        FeatureAnimationChoosers::setFileChooser({});
        Singleton<Global>::instance()->projectAppDir = m_appDirBefore;
        FeatureFixture::TearDown();
    }
    // Makes and fills a dialog without showing it. An id of 0 gives the defaults for a new row;
    // any other id loads that row if it still exists.
    std::unique_ptr<FeatureAnimationDlg> open(const Kind &kind, quint64 id = 0)
    {
        std::unique_ptr<FeatureAnimationDlg> dialog(kind.make());
        dialog->init(id);
        return dialog;
    }
    // Gives the picture dialog a file so that only the frame's checks count.
    void choosePicture(FeatureAnimationDlg *dialog)
    {
        auto *pic = qobject_cast<PicAnimatonAddDlg *>(dialog);
        // The other kinds pass through untouched, so loops over all kinds can call this without
        // asking which one they have.
        if (!pic)
            return;
        // A local copy is captured in place of this, so the chooser does not depend on the
        // fixture.
        const QString file = m_picture;
        FeatureAnimationChoosers::setFileChooser([file](QWidget *, const QString &, const QString &) { return file; });
        pic->slotSelPic();
    }

    QVTRecord m_taskA, m_taskB, m_taskC;
    QTemporaryDir m_dir;
    QString m_appDirBefore;
    QString m_picture;
};

TEST_F(FeatureDialogsTest, FrameDefaultsAndTheTaskTie)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.what);
        auto dialog = open(kind);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(kind.title));
        EXPECT_EQ(dialog->m_editName->text(), QString::fromUtf8(kind.defaultName));
        EXPECT_EQ(dialog->featureType(), kind.type);
        // Both end days count. From the default start of 1 January 2019, 60 days reach to 1 March:
        // 31 + 28 + 1.
        EXPECT_EQ(dialog->m_lblDays->text(), QStringLiteral("共60天"));
        ASSERT_NE(dialog->taskBox(m_taskA.id64()), nullptr);
        ASSERT_NE(dialog->taskBox(m_taskB.id64()), nullptr);
        EXPECT_FALSE(dialog->taskBox(m_taskA.id64())->isChecked());

        // A task check copies its planned dates and unchecks the other.
        dialog->taskBox(m_taskA.id64())->setChecked(true);
        // Copying the dates changes the same fields that a user edits, yet the box must stay
        // checked; only an edit from outside unties the task.
        EXPECT_EQ(dialog->chosenTaskId(), m_taskA.id64());
        EXPECT_EQ(dialog->startDate(), QDate(2024, 3, 1));
        EXPECT_EQ(dialog->endDate(), QDate(2024, 3, 31));
        // From 1 to 31 March is a distance of 30 days, plus 1 for the first day.
        EXPECT_EQ(dialog->m_lblDays->text(), QStringLiteral("共31天"));
        dialog->taskBox(m_taskB.id64())->setChecked(true);
        // The boxes exclude each other although they are check boxes, which unlike a radio button
        // can also be cleared again.
        EXPECT_FALSE(dialog->taskBox(m_taskA.id64())->isChecked());
        EXPECT_EQ(dialog->chosenTaskId(), m_taskB.id64());
        EXPECT_EQ(dialog->endDate(), QDate(2024, 5, 15));

        // A date edit unchecks it: the row gets a null task.
        dialog->m_endDate->setDate(QDate(2024, 5, 20));
        EXPECT_FALSE(dialog->taskBox(m_taskB.id64())->isChecked());
        EXPECT_EQ(dialog->chosenTaskId(), 0u);

        // A task without usable dates ties the row but keeps the dates;
        // unchecking keeps them too.
        dialog->taskBox(m_taskC.id64())->setChecked(true);
        EXPECT_EQ(dialog->chosenTaskId(), m_taskC.id64());
        // Still the start copied from task B, as task C has none to offer.
        EXPECT_EQ(dialog->startDate(), QDate(2024, 4, 1));
        dialog->taskBox(m_taskC.id64())->setChecked(false);
        EXPECT_EQ(dialog->chosenTaskId(), 0u);
        EXPECT_EQ(dialog->endDate(), QDate(2024, 5, 20));
    }
}

TEST_F(FeatureDialogsTest, ChecksKeepTheLastFailure)
{
    struct Case {
        const char *what;
        QString name;
        QDate start, end;
        // When set, the expected text is the kind's own date message and the field below is
        // ignored.
        bool dateMessage;
        const char *message;
    } cases[] = {
        {"accepted", QStringLiteral("a"), QDate(2024, 1, 1), QDate(2024, 1, 1), false, ""},
        {"blank name", QStringLiteral("   "), QDate(2024, 1, 1), QDate(2024, 1, 2), false, "动画名称不能为空!"},
        {"blank name and reversed dates", QStringLiteral("  "), QDate(2024, 1, 3), QDate(2024, 1, 2), true, ""},
    };
    // Each kind meets each case with a fresh dialog, so no message or result is left over from the
    // case before. The accepted case uses one and the same day as start and end, which is a valid
    // range of 1 day; in the last case both checks fail and the date message has to win.
    for (const Kind &kind : kinds())
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ": " + c.what);
            auto dialog = open(kind);
            // Without a file the picture dialog would report the missing picture and the accepted
            // case could not pass.
            choosePicture(dialog.get());
            dialog->m_editName->setText(c.name);
            dialog->m_startDate->setDate(c.start);
            dialog->m_endDate->setDate(c.end);
            const QString expected = c.dateMessage ? QString::fromUtf8(kind.dateMessage) : QString::fromUtf8(c.message);
            // An empty text means that the checks passed.
            EXPECT_EQ(dialog->validate(), expected);
            QSignalSpy accepted(dialog.get(), &QDialog::accepted);
            dialog->slotOk();
            EXPECT_EQ(accepted.count(), expected.isEmpty() ? 1 : 0);
            // The result is 1 for accepted. After a failed check it is still 0, because the dialog
            // has not finished.
            EXPECT_EQ(dialog->result(), expected.isEmpty() ? 1 : 0);
            if (!expected.isEmpty()) {
                EXPECT_EQ(dialog->lastMessage(), expected);
            }
        }
    // Reversed dates show a day count of 0 or less.
    auto dialog = open(kinds()[0]);
    dialog->m_startDate->setDate(QDate(2024, 1, 3));
    dialog->m_endDate->setDate(QDate(2024, 1, 2));
    // The distance from 3 to 2 January is -1, and -1 + 1 gives 0.
    EXPECT_EQ(dialog->m_lblDays->text(), QStringLiteral("共0天"));
}

TEST_F(FeatureDialogsTest, EscIsSwallowedCloseCancels)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.what);
        auto dialog = open(kind);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QSignalSpy rejected(dialog.get(), &QDialog::rejected);
        // A plain QDialog would reject here, so both the visible window and the missing signal are
        // checked.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(rejected.count(), 0);
        dialog->close();
        // Closing has to count as a cancel exactly once, since the commands end on it.
        EXPECT_EQ(rejected.count(), 1);
        EXPECT_EQ(dialog->result(), 0);
    }
    // The path dialog also swallows the keypad Enter key.
    auto path = open(kinds()[3]);
    path->show();
    QSignalSpy accepted(path.get(), &QDialog::accepted);
    // A plain QDialog takes Enter as a press of its default button, which would accept the dialog
    // and write a path.
    QTest::keyClick(path.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(path->isVisible());
    EXPECT_EQ(accepted.count(), 0);
}

TEST_F(FeatureDialogsTest, EditedRowLoadsAndAGoneRowGivesDefaults)
{
    QVTRecord row = addAnimation(m_viewer1.id64(), QStringLiteral("已有"), 3, "2024-06-01", "2024-06-05");
    // The row is tied to task B but keeps dates of its own in June, outside the span of that task.
    row.setAsUInt64(QStringLiteral("schedule_id"), m_taskB.id64());
    ColorAnimatonAddDlg dialog;
    dialog.init(row.id64());
    EXPECT_EQ(dialog.m_editName->text(), QStringLiteral("已有"));
    // The dates of the row win: copying those of task B while its box is being checked would give
    // 1 April.
    EXPECT_EQ(dialog.startDate(), QDate(2024, 6, 1));
    EXPECT_EQ(dialog.m_lblDays->text(), QStringLiteral("共5天"));
    // Loading keeps the task chosen.
    EXPECT_EQ(dialog.chosenTaskId(), m_taskB.id64());
    EXPECT_TRUE(dialog.taskBox(m_taskB.id64())->isChecked());

    const quint64 goneId = addAnimation(m_viewer1.id64(), QStringLiteral("gone"), 3).id64();
    // The class name is needed because the local record row hides the fixture's function. The id
    // was taken above, while the row still existed.
    table(QStringLiteral("feature_animation")).remove(FeatureFixture::row(goneId));
    ColorAnimatonAddDlg gone;
    gone.init(goneId);
    // An id without a row leaves the dialog in the state of a new one, default name and start
    // included.
    EXPECT_TRUE(gone.editedRow().isNull());
    EXPECT_EQ(gone.m_editName->text(), QStringLiteral("颜色动画"));
    EXPECT_EQ(gone.startDate(), QDate(2019, 1, 1));
}

TEST_F(FeatureDialogsTest, ColourRoundTripsRed)
{
    ColorAnimatonAddDlg dialog;
    dialog.init(0);
    EXPECT_EQ(dialog.color(), QColor(255, 255, 255));
    FeatureAnimationChoosers::setColorChooser([](const QColor &, QWidget *) { return QColor(); });
    dialog.slotSelColor(); // cancelled: the colour stays
    EXPECT_EQ(dialog.color(), QColor(255, 255, 255));
    FeatureAnimationChoosers::setColorChooser([](const QColor &, QWidget *) { return QColor(255, 0, 0); });
    dialog.slotSelColor();
    EXPECT_EQ(dialog.m_btnColor->styleSheet(), QStringLiteral("background-color: rgb(255,0,0)"));
    const Json::Value content = dialog.content();
    // The alpha of 255 is part of the stored number, so a colour built without it would not
    // compare equal.
    EXPECT_EQ(content["color"].asUInt(), vgx::CColor(255, 0, 0, 255).ToInteger());

    const QVTRecord row = addAnimation(m_viewer1.id64(), QStringLiteral("红"), 3, "2024-01-01", "2024-01-02",
                                       FeatureKeyFrame::envelope(3, content));
    ColorAnimatonAddDlg loaded;
    loaded.init(row.id64());
    EXPECT_EQ(loaded.color(), QColor(255, 0, 0));
    EXPECT_EQ(loaded.m_btnColor->styleSheet(), QStringLiteral("background-color: rgb(255,0,0)"));
    // A content without "color" gives the colour of 0; no content keeps white.
    for (const auto &c : {std::make_pair(QStringLiteral("{\"keyFrame\":{}}"), QColor(vgx::CColor::FromInteger(0).r,
                                                                                         vgx::CColor::FromInteger(0).g,
                                                                                         vgx::CColor::FromInteger(0).b)),
                          std::make_pair(QStringLiteral("broken"), QColor(255, 255, 255))}) {
        // The text "broken" is not JSON, so the dialog finds no content at all and keeps its
        // default. The first text parses and holds a content that merely lacks the key.
        const QVTRecord r = addAnimation(m_viewer1.id64(), QStringLiteral("c"), 3, "2024-01-01", "2024-01-02", c.first);
        ColorAnimatonAddDlg d;
        d.init(r.id64());
        EXPECT_EQ(d.color(), c.second) << c.first.toStdString();
    }
}

TEST_F(FeatureDialogsTest, PathHeightsAreTruncatedAndEditsReachTheCommand)
{
    PathAnimatonAddDlg dialog;
    dialog.init(0);
    dialog.setPathPoints({{0, 0, 1234.9f}, {0, 0, -1234.9f}, {0, 0, 0.5f}});
    // The fraction is cut towards zero: -1234.9 becomes -1234, where rounding down would give
    // -1235.
    EXPECT_EQ(dialog.heights(), (QVector<double>{1234, -1234, 0}));
    QSignalSpy path(&dialog, &PathAnimatonAddDlg::sigSetPath);
    // The record is a handle on the table's row, so setting it acts like an edit in the table
    // view.
    QVTRecord second = dialog.pathTable().records(1);
    second.setAsFloat(QStringLiteral("height"), 250.5);
    ASSERT_EQ(path.count(), 1);
    // One edit sends the heights of all points in path order. The first is the shown 1234 and not
    // the 1234.9 of the point, so a receiver that copied unchanged entries back would lose the
    // fraction.
    EXPECT_EQ(path.takeFirst().at(0).value<QVector<double>>(), (QVector<double>{1234, 250.5, 0}));

    QSignalSpy angle(&dialog, &PathAnimatonAddDlg::sigSetAngle);
    // Setting the text from the program sends no signal; otherwise the command that reports its
    // angle would be told to set it again.
    dialog.setAngleText(-45);
    EXPECT_EQ(dialog.m_editAngle->text(), QStringLiteral("-45"));
    EXPECT_EQ(angle.count(), 0);
    dialog.m_editAngle->setText(QStringLiteral("90"));
    ASSERT_EQ(angle.count(), 1);
    EXPECT_EQ(angle.takeFirst().at(0).toInt(), 90);
    int pos = 0;
    // A variable because validate() takes its text by a reference that may be written to, as it
    // does the position.
    QString tooBig = QStringLiteral("181");
    // The validator may call the text unfinished or wrong; either keeps 181 from counting as an
    // accepted angle.
    EXPECT_NE(dialog.m_editAngle->validator()->validate(tooBig, pos), QValidator::Acceptable);
}

TEST_F(FeatureDialogsTest, PictureNamesResolveOnlyInsideTheFolder)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("feature_animation"));
    // The folder holds 42.png, while pic.png lies one level above it. The name "../pic.png"
    // therefore leads to a real file and is turned down because it leaves the folder, not because
    // nothing is there.
    QFile::copy(m_picture, m_dir.path() + QStringLiteral("/feature_animation/42.png"));
    struct Case {
        const char *name;
        bool found;
    } cases[] = {{"42.png", true}, {"../pic.png", false}, {"/etc/hostname", false}};
    for (const Case &c : cases) {
        Json::Value content(Json::objectValue);
        content["picName"] = c.name;
        content["width"] = 30;
        content["height"] = 40;
        content["pos"] = "0.25,0.75";
        const QVTRecord row = addAnimation(m_viewer1.id64(), QStringLiteral("图"), 2, "2024-01-01", "2024-01-02",
                                           FeatureKeyFrame::envelope(2, content));
        PicAnimatonAddDlg dialog;
        dialog.init(row.id64());
        EXPECT_EQ(!dialog.pictureFile().isEmpty(), c.found) << c.name;
        // The size and the position are loaded even when the picture name is turned down.
        EXPECT_EQ(dialog.m_editWidth->text(), QStringLiteral("30"));
        EXPECT_EQ(dialog.picturePos(), QPointF(0.25, 0.75));
        // A picture that was not found blocks the OK button, so such a row cannot be saved until a
        // file is chosen.
        EXPECT_EQ(dialog.validate().isEmpty(), c.found) << c.name;
    }
    // Letters and blanks give 0.
    PicAnimatonAddDlg dialog;
    dialog.init(0);
    dialog.m_editWidth->setText(QStringLiteral("abc"));
    dialog.m_editHeight->setText(QString());
    EXPECT_EQ(dialog.content(QStringLiteral("1.png"))["width"].asInt(), 0);
    EXPECT_EQ(dialog.content(QStringLiteral("1.png"))["height"].asInt(), 0);
    // No file was chosen in this new dialog, so the missing picture is what gets reported.
    EXPECT_EQ(dialog.validate(), QStringLiteral("图片文件不存在!"));
}

TEST_F(FeatureDialogsTest, ShowHideChoice)
{
    ShowHideAnimatonAddDlg fresh;
    fresh.init(0);
    EXPECT_TRUE(fresh.m_radioShow->isChecked());
    // A new animation shows its elements: 1 stands for show and 0 for hide.
    EXPECT_EQ(fresh.content()["showHide"].asInt(), 1);
    const QVTRecord hidden = addAnimation(m_viewer1.id64(), QStringLiteral("隐"), 5, "2024-01-01", "2024-01-02",
                                          QStringLiteral("{\"type\":5,\"keyFrame\":{\"showHide\":0}}"));
    ShowHideAnimatonAddDlg dialog;
    dialog.init(hidden.id64());
    // The 0 has to be told from a missing value, which would leave the show button checked.
    EXPECT_TRUE(dialog.m_radioHide->isChecked());
    EXPECT_EQ(dialog.content()["showHide"].asInt(), 0);
}

TEST_F(FeatureDialogsTest, TextDefaultsAndTheDateOption)
{
    TextAnimatonAddDlg dialog;
    dialog.init(0);
    // Asks for isHidden() because the dialog itself is not shown here, and isVisible() would be
    // false for a widget that was not hidden at all.
    EXPECT_TRUE(dialog.m_tips->isHidden());
    const Json::Value content = dialog.content();
    EXPECT_EQ(content["content"].asString(), "请输入文字......");
    EXPECT_EQ(content["size"].asInt(), 20);
    EXPECT_EQ(content["color"].asUInt(), vgx::CColor(0, 0, 0, 255).ToInteger());
    EXPECT_EQ(content["pos"].asString(), "0,0");
    EXPECT_EQ(content["isDateAni"].asInt(), 0);
    // The edit field uses the chosen size in pixels, so it shows the text as large as the option
    // says.
    EXPECT_EQ(dialog.m_text->font().pixelSize(), 20);
    dialog.m_cmbSize->setCurrentText(QStringLiteral("36"));
    EXPECT_EQ(dialog.m_text->font().pixelSize(), 36);

    // Typed so that the option has something to replace. Clearing the option below brings back the
    // default text, not this one.
    dialog.m_text->setText(QStringLiteral("typed"));
    dialog.m_chkDateAni->setChecked(true);
    EXPECT_EQ(dialog.m_editName->text(), QStringLiteral("时间轴动画"));
    // The option fixes the name, so the field is locked while it is on.
    EXPECT_FALSE(dialog.m_editName->isEnabled());
    EXPECT_EQ(dialog.text(), QStringLiteral("2019-XX-XX"));
    EXPECT_EQ(dialog.content()["isDateAni"].asInt(), 1);
    dialog.m_chkDateAni->setChecked(false);
    EXPECT_EQ(dialog.m_editName->text(), QStringLiteral("文字动画"));
    EXPECT_EQ(dialog.text(), QStringLiteral("请输入文字......"));

    // Blanks alone count as empty, as they do for the name.
    dialog.m_text->setText(QStringLiteral("   "));
    EXPECT_EQ(dialog.validate(), QStringLiteral("文字内容不能为空!"));
    // This start lies after the default end in 2019. The text is still blank, so two checks fail
    // and the later one, on the dates, gives the message.
    dialog.m_startDate->setDate(QDate(2020, 1, 1));
    EXPECT_EQ(dialog.validate(), QStringLiteral("开始日期不能大于结束日期"));

    // A stored row with the option opens with it, whatever it holds.
    const QVTRecord row = addAnimation(
        m_viewer1.id64(), QStringLiteral("别的"), 1, "2024-01-01", "2024-01-02",
        QStringLiteral(R"({"type":1,"keyFrame":{"content":"x","size":48,"color":0,"pos":"0.5,0.25","isDateAni":1}})"));
    TextAnimatonAddDlg loaded;
    loaded.init(row.id64());
    EXPECT_TRUE(loaded.m_chkDateAni->isChecked());
    // The option overrules the stored name and content, while the size of 48 and the position are
    // taken from the row.
    EXPECT_EQ(loaded.m_editName->text(), QStringLiteral("时间轴动画"));
    EXPECT_EQ(loaded.text(), QStringLiteral("2019-XX-XX"));
    EXPECT_EQ(loaded.m_cmbSize->currentText(), QStringLiteral("48"));
    EXPECT_EQ(loaded.textPos(), QPointF(0.5, 0.25));
}

TEST_F(FeatureDialogsTest, WrittenKeyFramesReadBackByJq)
{
    const QString black = QString::number(vgx::CColor(0, 0, 0, 255).ToInteger());
    const QString white = QString::number(vgx::CColor(255, 255, 255, 255).ToInteger());
    struct Case {
        // An index into kinds(), not the feature type: 4 is the show/hide dialog, which is written
        // as type 5. Index 3 is absent because the path dialog gives no content of its own.
        int kind;
        const char *filter;
        QString expected;
    } cases[] = {
        {0, ".keyFrame", QStringLiteral(R"({"color":%1,"content":"请输入文字......","isDateAni":0,"pos":"0,0","size":20})").arg(black)},
        {1, ".keyFrame", QStringLiteral(R"({"height":50,"picName":"1.png","pos":"0,0","width":50})")},
        {2, ".keyFrame.color", white},
        {4, ".keyFrame", QStringLiteral(R"({"showHide":1})")},
    };
    for (const Case &c : cases) {
        const Kind &kind = kinds()[size_t(c.kind)];
        SCOPED_TRACE(kind.what);
        auto dialog = open(kind);
        // Filled by hand from the dialog, so writer and dialog are checked together without a view
        // or a command.
        FeatureAnimationEdit edit;
        edit.viewerId = m_viewer1.id64();
        edit.name = dialog->animationName();
        edit.startDate = dialog->startDate();
        edit.endDate = dialog->endDate();
        edit.featureType = dialog->featureType();
        const Json::Value content = contentOf(dialog.get());
        // The writer calls this with the row, which lets a content depend on the row's id as a
        // picture name does. The content is handed over through out, and true reports success.
        edit.content = [content](const QVTRecord &, Json::Value &out) {
            out = content;
            return true;
        };
        const QVTRecord row = FeatureAnimationWriter::write(MirelProject::instance(), edit);
        ASSERT_FALSE(row.isNull());
        const QString text = row.asString(QStringLiteral("key_frame"));
        // These two checks fix the layout of the text: a newline at the end and an indent of three
        // spaces. jq ignores such blanks, so it could not tell a change of layout.
        EXPECT_TRUE(text.endsWith(QLatin1String("}\n")));
        EXPECT_TRUE(text.contains(QLatin1String("\n   \"keyFrame\" : {")));
        EXPECT_EQ(jq(text, QStringLiteral(".type")), QString::number(kind.type));
        EXPECT_EQ(jq(text, QLatin1String(c.filter)), c.expected);
    }
}

TEST_F(FeatureDialogsTest, Screenshots)
{
    // In the order of kinds(), since both are read with the same index.
    const char *files[] = {"sim4d-feature-text.png", "sim4d-feature-picture.png", "sim4d-feature-colour.png",
                           "sim4d-feature-path.png", "sim4d-feature-showhide.png"};
    for (size_t i = 0; i < kinds().size(); ++i) {
        auto dialog = open(kinds()[i]);
        // Lets the picture dialog appear with a chosen file; the other kinds are left as they are.
        choosePicture(dialog.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        const QImage shot = dialog->grab().toImage();
        EXPECT_TRUE(shot.save(testsupport::artifactPath(QLatin1String(files[i]))));
        // The OK button is drawn where the dialog laid it out.
        EXPECT_TRUE(dialog->m_btnOk->isVisible());
        // A button that the layout had not placed would sit at the top, so its upper edge must lie
        // in the lower half of the dialog.
        EXPECT_GT(dialog->m_btnOk->mapTo(dialog.get(), QPoint(0, 0)).y(), dialog->height() / 2);
    }
}
