// The simulation scheme manager and its edit dialog, offscreen.
#include "Sim4DFixture.h"

#include <Sim4DModuleQVTHandle.h>
#include <SimSchemeManagerDlg.h>
#include <SimSchemeManagerEditDlg.h>

#include <ContextMenuTableView.h>
#include <GridCurrentRecord.h>
#include <HeaderFit.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QVT.h>
#include <QVTFieldEventHandlers.h>

using Sim4DModule::Sim4DModuleQVTHandle;
using Sim4DModule::SimSchemeManagerDlg;
using Sim4DModule::SimSchemeManagerEditDlg;

namespace {

// The play time is the number of days with both ends counted: 1 to 10 January gives daysTo 9, plus
// 1, so 10.
QVTRecord addSimulation(const QString &name, const QDate &start = QDate(2024, 1, 1), const QDate &end = QDate(2024, 1, 10))
{
    return Sim4DModuleQVTHandle::instance()->CreateSimScheme(name, int(start.daysTo(end) + 1), start, end);
}

QToolButton *button(const QWidget &w, const char *name)
{
    return w.findChild<QToolButton *>(QLatin1String(name));
}

// An answer for the edit dialog: the edit runs, then OK.
ModalAnswers::Answer editDialog(std::function<void(SimSchemeManagerEditDlg *)> edit)
{
    // The edit is captured by value because the answer runs after editDialog has returned. An
    // empty edit just presses OK. ASSERT_NE leaves only this lambda when the dialog has another
    // type, and then accept is not called.
    return [edit](QWidget *w) {
        auto *dialog = qobject_cast<SimSchemeManagerEditDlg *>(w);
        ASSERT_NE(dialog, nullptr);
        if (edit)
            edit(dialog);
        dialog->accept();
    };
}

} // namespace

class Sim4DManagerTest : public Sim4DFixture
{
};

TEST_F(Sim4DManagerTest, NextNamesFollowTheLargestNumberAndTreatTheTextPlainly)
{
    // The largest number counts, so 模拟方案1 and 模拟方案3 lead to 4 and the gap at 2 stays; 模拟方案x has no
    // number and is passed over. The other names hold a quote or the wildcards % and _. If 50%_
    // were read as a pattern, 50X_9 would match and the answer would be 10, not 3.
    for (const char *name : {"模拟方案1", "模拟方案3", "模拟方案x", "N_7", "a'b2", "50%_2", "50X_9", "x_y9", "_5"})
        addSimulation(QString::fromUtf8(name));
    SimSchemeManagerDlg dialog(QDate{}, QDate{});
    struct Case
    {
        const char *prefix, *expected;
    };
    // x% and _ test the same from the other side: x_y9 must not count for either, and a prefix
    // with no match starts at 1.
    for (const Case &c : {Case{"模拟方案", "模拟方案4"}, Case{"N_", "N_8"}, Case{"a'b", "a'b3"}, Case{"50%_", "50%_3"},
                          Case{"x%", "x%1"}, Case{"_", "_6"}, Case{"无", "无1"}}) {
        EXPECT_EQ(dialog.nextSimulationName(QString::fromUtf8(c.prefix)), QString::fromUtf8(c.expected)) << c.prefix;
    }
}

TEST_F(Sim4DManagerTest, DefaultDates)
{
    const QDate today = QDate::currentDate();
    struct Case
    {
        QDate start, end, expectedStart, expectedEnd;
    };
    const QDate d(2024, 5, 1);
    // Without a start the range is today and the 29 days after it, 30 days in all. An end that is
    // missing or equal to the start is replaced: 1 May becomes 1 to 30 May. A later end is kept,
    // as with 4 May.
    for (const Case &c : {Case{QDate(), QDate(), today, today.addDays(29)}, Case{d, d, d, d.addDays(29)},
                          Case{d, QDate(), d, d.addDays(29)}, Case{d, d.addDays(3), d, d.addDays(3)}}) {
        SimSchemeManagerDlg dialog(c.start, c.end);
        EXPECT_EQ(dialog.defaultStart(), c.expectedStart);
        EXPECT_EQ(dialog.defaultEnd(), c.expectedEnd);
    }
    // Adding offers the next name, today to +29 and 30 seconds.
    SimSchemeManagerDlg dialog(QDate{}, QDate{});
    ModalAnswers answers;
    SimSchemeManagerEditDlg::Values offered;
    // The answer has to be queued before SlotAppend opens the dialog. It copies the values out
    // while the dialog still exists.
    answers.push(editDialog([&](SimSchemeManagerEditDlg *edit) { offered = edit->values(); }));
    dialog.SlotAppend();
    EXPECT_EQ(offered.name, QStringLiteral("模拟方案1"));
    EXPECT_EQ(offered.playSpan, 30);
    EXPECT_EQ(offered.start, today);
    EXPECT_EQ(offered.end, today.addDays(29));
    ASSERT_EQ(count(QStringLiteral("simulation")), 1);
    EXPECT_TRUE(button(dialog, "m_btnEdit")->isEnabled());
    EXPECT_EQ(gridCurrentRecord(dialog.grid()).asString(QStringLiteral("name")), QStringLiteral("模拟方案1"));
}

TEST_F(Sim4DManagerTest, RefusalsComeInOrder)
{
    const QDate d(2024, 1, 10);
    struct Case
    {
        const char *name;
        int playSpan;
        QDate start, end;
        const char *refusal;
    };
    // The first three cases break the rule they test and the ones after it, so the message shown
    // proves the order: name, play time, dates. An end one day before the start is refused, while
    // a one-day range with equal dates passes. Spaces around a name are no reason to refuse it,
    // but a name of spaces only is.
    const Case cases[] = {
        {"  ", 0, d, d.addDays(-1), "名称不能为空!"},
        {"A", 0, d, d.addDays(-1), "持续时间必须大于0!"},
        {"A", 5, d, d.addDays(-1), "开始时间必须小于结束时间,请修改!"},
        {"A", 5, d, d, ""},
        {" A ", 1, d, d.addDays(1), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimSchemeManagerEditDlg dialog(QString::fromUtf8(c.name), c.playSpan, c.start, c.end);
        EXPECT_EQ(SimSchemeManagerEditDlg::refusal(dialog.values()), QString::fromUtf8(c.refusal));
        ModalAnswers answers;
        // The dialog is shown first so that isVisible can tell the outcomes apart: a refused one
        // stays open with its result still Rejected, an accepted one closes.
        dialog.show();
        dialog.accept();
        const bool refused = *c.refusal != '\0';
        EXPECT_EQ(answers.texts, refused ? QStringList{QString::fromUtf8(c.refusal)} : QStringList{});
        EXPECT_EQ(dialog.result(), refused ? int(QDialog::Rejected) : int(QDialog::Accepted));
        EXPECT_EQ(dialog.isVisible(), refused);
    }
}

TEST_F(Sim4DManagerTest, DateChangesOverwriteTheTypedPlayTime)
{
    SimSchemeManagerEditDlg dialog(QStringLiteral("A"), 99, QDate(2024, 1, 1), QDate(2024, 1, 10));
    // The constructor keeps the given 99 even though the range has 10 days. The play time gives
    // way when a date is changed afterwards.
    EXPECT_EQ(dialog.values().playSpan, 99);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("m_pLabelLong"))->text(), QStringLiteral("10"));
    auto *seconds = dialog.findChild<QLineEdit *>(QStringLiteral("m_pEditSeconds"));
    seconds->setText(QStringLiteral("77"));
    // 1 to 20 January is 20 days, and that replaces the 77 typed just before.
    dialog.findChild<QDateEdit *>(QStringLiteral("m_pEditDateEnd"))->setDate(QDate(2024, 1, 20));
    EXPECT_EQ(dialog.values().playSpan, 20);
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("m_pLabelLong"))->text(), QStringLiteral("20"));
    // Only digits pass the field.
    int pos = 0;
    QString minus = QStringLiteral("-3");
    EXPECT_NE(seconds->validator()->validate(minus, pos), QValidator::Acceptable);
    // With no arguments the dialog starts 30 days from today, unlike the manager's default, which
    // starts today.
    SimSchemeManagerEditDlg blank;
    EXPECT_EQ(blank.values().playSpan, 30);
    EXPECT_EQ(blank.values().start, QDate::currentDate().addDays(30));
}

TEST_F(Sim4DManagerTest, EditWritesOnlyChangesAndAnnouncesThem)
{
    const QVTRecord sim = addSimulation(QStringLiteral("S"));
    SimSchemeManagerDlg dialog(QDate{}, QDate{});
    dialog.grid()->setCurrentRecord(sim);
    dialog.SlotCurrenRecordChanged();
    ASSERT_TRUE(button(dialog, "m_btnEdit")->isEnabled());
    QSignalSpy updates(&dialog, &SimSchemeManagerDlg::signalUpdate);
    QSignalSpy handleUpdates(Sim4DModuleQVTHandle::instance(), &Sim4DModuleQVTHandle::sigSimulationUpdate);
    int writes = 0;
    // Counts writes to the fields of the simulation table. It is attached after the row was
    // created, so only the edits count, and it must be detached before it goes out of scope.
    QVTAfterUpdateFieldEventHandler counter([&](IQVTField *, bool) { ++writes; });
    attachAfterUpdateFieldEvent(table(QStringLiteral("simulation")), QStringLiteral("*"), counter.handle(), true, true);
    {
        ModalAnswers answers;
        answers.push(editDialog(nullptr));
        dialog.SlotEdit();
    }
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(updates.count(), 0);
    {
        ModalAnswers answers;
        answers.push(editDialog([](SimSchemeManagerEditDlg *edit) {
            // 1 January to 1 February is 31 + 1 = 32 days. The date change puts that into the play
            // time too, so play_span is checked for 32 below.
            edit->findChild<QDateEdit *>(QStringLiteral("m_pEditDateEnd"))->setDate(QDate(2024, 2, 1));
        }));
        dialog.SlotEdit();
    }
    detachAfterUpdateFieldEvent(table(QStringLiteral("simulation")), QStringLiteral("*"), counter.handle(), true);
    EXPECT_GT(writes, 0);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(handleUpdates.count(), 1);
    EXPECT_EQ(doubleToDateTime(sim.asFloat(QStringLiteral("end_date"))).date(), QDate(2024, 2, 1));
    EXPECT_EQ(sim.asInteger(QStringLiteral("play_span")), 32);

    // A rename in the grid writes the name and announces nothing.
    QAbstractItemModel *m = dialog.grid()->model();
    // Column 1 is the name. The one update still counted afterwards comes from the dialog edit.
    ASSERT_TRUE(m->setData(m->index(0, 1), QStringLiteral("改名")));
    EXPECT_EQ(sim.asString(QStringLiteral("name")), QStringLiteral("改名"));
    EXPECT_EQ(updates.count(), 1);
}

TEST_F(Sim4DManagerTest, CopyNamesTheCopyAndTheLastDeleteDisablesEditAndCopy)
{
    const QVTRecord sim = addSimulation(QStringLiteral("N"));
    SimSchemeManagerDlg dialog(QDate{}, QDate{});
    dialog.show();
    dialog.grid()->setCurrentRecord(sim);
    dialog.SlotCurrenRecordChanged();
    dialog.SlotCopy();
    ASSERT_EQ(count(QStringLiteral("simulation")), 2);
    const QVTRecord copy = gridCurrentRecord(dialog.grid());
    EXPECT_EQ(copy.asString(QStringLiteral("name")), QStringLiteral("N_1"));
    EXPECT_EQ(count(QStringLiteral("simulate_viewer")), 2);

    QSignalSpy deletes(&dialog, &SimSchemeManagerDlg::signalDelete);
    QSignalSpy handleDeletes(Sim4DModuleQVTHandle::instance(), &Sim4DModuleQVTHandle::sigSimulationDel);
    QAction *remove = button(dialog, "m_btnDelete")->defaultAction();
    ASSERT_NE(remove, nullptr);
    // The copy goes first and the source last, so the second signal must carry the source's id.
    // sim is read after its row is gone, and its id is still expected.
    for (const QVTRecord &row : {copy, sim}) {
        dialog.grid()->setCurrentRecord(row);
        remove->trigger();
    }
    EXPECT_EQ(count(QStringLiteral("simulation")), 0);
    EXPECT_EQ(count(QStringLiteral("simulate_viewer")), 0);
    EXPECT_EQ(count(QStringLiteral("feature_animation")), 0);
    ASSERT_EQ(deletes.count(), 2);
    EXPECT_EQ(deletes.at(1).at(0).toULongLong(), sim.id64());
    EXPECT_EQ(handleDeletes.count(), 2);
    EXPECT_FALSE(button(dialog, "m_btnEdit")->isEnabled());
    EXPECT_FALSE(button(dialog, "m_btnCopy")->isEnabled());
}

TEST_F(Sim4DManagerTest, Screenshots)
{
    addSimulation(QStringLiteral("模拟方案1"), QDate(2024, 1, 1), QDate(2024, 3, 31));
    addSimulation(QStringLiteral("模拟方案2"), QDate(2024, 4, 1), QDate(2024, 6, 30));
    addSimulation(QStringLiteral("模拟方案3"), QDate(2024, 7, 1), QDate(2024, 7, 1));
    SimSchemeManagerDlg manager(QDate{}, QDate{});
    manager.show();
    // Lets layout and painting happen before columns are measured and the picture is taken.
    QApplication::processEvents();
    // The grid shows the three rows with the dates as the table engine writes them.
    QAbstractItemModel *m = manager.grid()->model();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("模拟方案1"));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("2024-01-01"));
    EXPECT_EQ(m->index(0, 4).data().toString(), QStringLiteral("2024-03-31"));
    // January to March 2024 is 31 + 29 + 31 = 91 days, leap day included; the third scheme starts
    // and ends on one day and gives 1.
    EXPECT_EQ(m->index(0, 5).data().toInt(), 91);
    EXPECT_EQ(m->index(2, 5).data().toInt(), 1);
    // Dates on one line and whole captions.
    const QHeaderView &header = *manager.grid()->header();
    // The lists are joined into text so that a failure prints what was cut; empty text means
    // nothing was.
    EXPECT_EQ(testsupport::cutDates(*manager.grid(), header).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(testsupport::cutCaptions(header).join(QStringLiteral("; ")).toStdString(), "");
    // The picture is not compared with anything: the test only checks that it could be saved.
    EXPECT_TRUE(manager.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-scheme-manager.png"))));

    SimSchemeManagerEditDlg edit(QStringLiteral("模拟方案4"), 30, QDate(2024, 1, 1), QDate(2024, 1, 30));
    edit.show();
    QApplication::processEvents();
    EXPECT_EQ(edit.size(), QSize(400, 300));
    EXPECT_TRUE(edit.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-scheme-edit.png"))));
}
