// The member dialog, offscreen: search by part of a name, the limit of ten,
// checks across filtering, the preselection and the result.
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <MemberSearchIndex.h>
#include <MemberSelectDlg.h>
#include <TrackTables.h>
#include <TrackingData.h>

#include <algorithm>

#include <LineEditEx.h>
#include <TestPaths.h>

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

// Checks MemberSelectDlg against member records that the tests write into a freshly opened
// project. The tests add their members first, then build the dialog, hand over a preselection
// where they need one, and call initUi() before touching rows or the search field. A row is known
// by the user_cloud_id property of its check box. The helpers turn the list into such ids, so
// expectations compare ids and not widgets. listed() skips hidden rows, while boxOf() also finds
// hidden ones.
class MemberSelectDlgTest : public ProjectFixture
{
protected:
    // The project has to be open before a test adds members, because their records are written
    // into it.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("members"));
    }
    // Members named by the list, ids "u1", "u2", ...
    void addMembers(const QStringList &names)
    {
        // Ids count from one, so the first name gets "u1" and the fourteenth "u14".
        for (int i = 0; i < names.size(); ++i)
            data.addMember(names[i], QStringLiteral("u%1").arg(i + 1));
    }
    // Gives the ids of the visible rows from top to bottom. Ids tell members apart even where
    // names differ only in case, like Anna and anna.
    static QStringList listed(const MemberSelectDlg &dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg.memberList()->count(); ++i)
            if (!dlg.memberList()->item(i)->isHidden())
                out.append(box(dlg, i)->property("user_cloud_id").toString());
        return out;
    }
    // The check box is the item widget of its row. The cast gives null if the row holds some other
    // widget, and the callers use the result unchecked.
    static QCheckBox *box(const MemberSelectDlg &dlg, int row)
    {
        return qobject_cast<QCheckBox *>(dlg.memberList()->itemWidget(dlg.memberList()->item(row)));
    }
    // Scans the rows in order, hidden ones included, and gives null when no row has the id, as for
    // a deleted member. Callers that use the result directly must name a listed member.
    static QCheckBox *boxOf(const MemberSelectDlg &dlg, const QString &id)
    {
        for (int i = 0; i < dlg.memberList()->count(); ++i)
            if (box(dlg, i)->property("user_cloud_id").toString() == id)
                return box(dlg, i);
        return nullptr;
    }
    testsupport::TrackingData data;
};

TEST_F(MemberSelectDlgTest, SearchListsUndeletedMembersWhoseNameHoldsTheText)
{
    addMembers({QStringLiteral("张三丰"), QStringLiteral("李三四"), QStringLiteral("Anna"), QStringLiteral("anna"),
                QStringLiteral("王三")});
    // The name equals one of the search texts below, so the deleted flag alone keeps this member
    // out of the results.
    data.addMember(QStringLiteral("三"), QStringLiteral("gone"), true);
    MemberSelectDlg dlg;
    dlg.initUi();
    struct Case { QString text; QStringList ids; };
    // The empty text and "-null" both list everybody. Matching is by case: "An" finds Anna (u3)
    // and "an" finds anna (u4), but "ANNA" finds nobody. Blanks count too, so "三 " matches no name
    // although "三" matches three.
    const Case cases[] = {
        {QString(), {"u1", "u2", "u3", "u4", "u5"}},
        {QStringLiteral("-null"), {"u1", "u2", "u3", "u4", "u5"}},
        {QStringLiteral("三"), {"u1", "u2", "u5"}},
        {QStringLiteral("三丰"), {"u1"}},
        {QStringLiteral("nn"), {"u3", "u4"}},
        {QStringLiteral("An"), {"u3"}},
        {QStringLiteral("an"), {"u4"}},
        {QStringLiteral("ANNA"), {}},
        {QStringLiteral("赵"), {}},
        {QStringLiteral("三 "), {}},
    };
    // One dialog serves the whole table, so a search must also bring back rows that the one before
    // it hid: after "三丰" leaves u1, "nn" has to show u3 and u4.
    for (const Case &c : cases) {
        dlg.searchField()->setText(c.text);
        EXPECT_EQ(listed(dlg), c.ids) << c.text.toStdString();
    }
}

TEST_F(MemberSelectDlgTest, TheEleventhCheckIsRefusedOnceAndChangesNothing)
{
    QStringList names;
    for (int i = 1; i <= 14; ++i)
        names.append(QStringLiteral("成员%1").arg(i));
    addMembers(names);
    struct Case { QString preselection; int checkFirst; int expectSelected; };
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("u%1").arg(i));
    // The limit is met in two ways. Ten boxes checked by hand give 10 selected. A preselection of
    // twelve is taken whole although it is over the limit, and stays at 12. In both cases one more
    // check is refused, and unchecking u1 then leaves 9 or 11.
    for (const Case &c : {Case{QString(), 10, 10}, Case{twelve.join(','), 0, 12}}) {
        SCOPED_TRACE(c.preselection.toStdString());
        MemberSelectDlg dlg;
        dlg.setSelectedMembers(c.preselection);
        dlg.initUi();
        for (int i = 0; i < c.checkFirst; ++i)
            box(dlg, i)->setChecked(true);
        const QString before = dlg.selectedMembers();
        // The answer must be ready before the check, because the message comes up while
        // setChecked() is still running.
        ModalAnswers answers;
        answers.yes();
        boxOf(dlg, QStringLiteral("u14"))->setChecked(true);
        // Comparing the whole list also proves there was one message: taking the refused check
        // back must not bring up a second.
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("人数限制，不能超过10个")});
        EXPECT_FALSE(boxOf(dlg, QStringLiteral("u14"))->isChecked());
        EXPECT_EQ(dlg.selectedMembers(), before);
        EXPECT_EQ(dlg.selectedMembers().split(',').size(), c.expectSelected);
        // Unchecking always works.
        boxOf(dlg, QStringLiteral("u1"))->setChecked(false);
        EXPECT_EQ(dlg.selectedMembers().split(',').size(), c.expectSelected - 1);
    }
}

TEST_F(MemberSelectDlgTest, ChecksSurviveFilteringAndRemovedPreselectedMembersStay)
{
    addMembers({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
    data.addMember(QStringLiteral("赵六"), QStringLiteral("u9"), true);
    MemberSelectDlg dlg;
    // Four kinds of entry: u9 is deleted, "nobody" is unknown, one entry is empty, and u3 is
    // listed. The unknown and the empty entry drop out of the result, while u9 stays in it without
    // having a row.
    dlg.setSelectedMembers(QStringLiteral("u9,nobody,,u3"));
    dlg.initUi();
    EXPECT_EQ(listed(dlg), (QStringList{"u1", "u2", "u3"}));
    EXPECT_TRUE(boxOf(dlg, QStringLiteral("u3"))->isChecked());
    // u2 is checked while the filter is on, then hidden by the next search, and must still be
    // checked once the filter is cleared.
    dlg.searchField()->setText(QStringLiteral("李"));
    boxOf(dlg, QStringLiteral("u2"))->setChecked(true);
    dlg.searchField()->setText(QStringLiteral("赵"));
    EXPECT_TRUE(listed(dlg).isEmpty());
    dlg.searchField()->setText(QString());
    EXPECT_TRUE(boxOf(dlg, QStringLiteral("u2"))->isChecked());
    EXPECT_FALSE(boxOf(dlg, QStringLiteral("u1"))->isChecked());
    // In ascending order of the member records' ids; the removed member is kept.
    QStringList expected{"u2", "u3", "u9"};
    // The order comes from the numeric record ids and not from the text of the cloud ids, so the
    // expected list is sorted by looking the records up.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return TrackTables::memberByCloudId(a).id64() < TrackTables::memberByCloudId(b).id64();
    });
    EXPECT_EQ(dlg.selectedMembers(), expected.join(','));
    // The names leave out the deleted u9, although selectedMembers() still returns its id.
    expected.removeAll(QStringLiteral("u9"));
    EXPECT_EQ(dlg.selectedMemberNames(), expected.join(',').replace("u2", "李四").replace("u3", "王五"));
}

TEST_F(MemberSelectDlgTest, ReturnAndEnterAreSwallowedAndNothingSelectedGivesEmpty)
{
    addMembers({QStringLiteral("张三")});
    MemberSelectDlg dlg;
    dlg.initUi();
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    // A QDialog normally passes Return and Enter on to its default button, which could close it.
    // The spy on finished() shows that neither key does so here.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
    }
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.selectedMembers(), QString());
    // Escape still rejects the dialog, so the key handling holds back Return and Enter without
    // blocking this way out.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &escape);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
}

TEST_F(MemberSelectDlgTest, Screenshot)
{
    data.buildStandardSet();
    // The name doubles as the id, which keeps these three clear of ids such as "u2" from the
    // standard set.
    for (const char *name : {"陈晓明", "刘建国", "Zhao Lei"})
        data.addMember(QString::fromUtf8(name), QString::fromUtf8(name));
    MemberSelectDlg dlg;
    dlg.setSelectedMembers(QStringLiteral("u2"));
    dlg.initUi();
    dlg.show();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage picture = dlg.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The image is measured in device pixels, so this size holds at a device pixel ratio of 1.
    EXPECT_EQ(picture.size(), QSize(300, 300));
    // What the dialog chose: the five undeleted members, 李四 checked.
    EXPECT_EQ(dlg.memberList()->count(), 5);
    EXPECT_TRUE(boxOf(dlg, QStringLiteral("u2"))->isChecked());
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-member-select.png"))));
}
