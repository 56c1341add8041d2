/*
 * Runs the OpenAnimation dialog against a project holding three rows of the quillon table, which
 * differ in the version they point to. SetUp adds the rows before a test builds the dialog, and
 * the static helpers then read the dialog's list by record and column identity. The tests drive
 * current row, copy and delete buttons, then check both the dialog and the table. Questions arrive
 * in modal boxes, so an answer has to be armed before the click that raises one. The last two
 * tests show the dialog and compare button geometry with cell geometry.
 */
#include <OpenAnimation.h>

#include "ProjectFixture.h"

#include <ContextMenuTableView.h>
#include <MirelProject.h>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Presses the button on the next message box and counts the boxes.
struct BoxAnswer
{
    // Adds up over all presses of one object, so a second answered box makes it 2.
    int shown = 0;
    QString text;
    // Call it before the click that opens the box: a modal box keeps that click from returning,
    // and the zero timer fires inside the box's own event loop. The lambda holds this, so the
    // object has to live until the box is answered.
    void press(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                // No box is up yet, so the timer is armed again and looks on the next round of the
                // event loop.
                press(button);
                return;
            }
            ++shown;
            // Read before the click, which closes the box.
            text = box->text();
            box->button(button)->click();
        });
    }
};

class OpenAnimationTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        quillon = project()->table(QStringLiteral("quillon"));
        history = project()->table(QStringLiteral("node_model_file_history"));
        // The template's sample model (file 1) has version 1; a second version of it:
        v2 = appendRow(history, {{"node_model_file_id", 1}, {"node_model_file_version", 2}});
        // The three rows cover three cases of node_model_history_id: A points to a real version
        // row, B has none set, and C holds an id without a row behind it. The order numbers 2, 1,
        // 3 put B first in the list, so insertion order and shown order differ.
        a = appendRow(quillon, {{"name", "A"}, {"order_no", 2}, {"node_model_history_id", QVariant::fromValue(v2.id64())},
                                {"animation", "doc-a"}, {"qemt_edited_path", "/x/1.qemt"}});
        b = appendRow(quillon, {{"name", "B"}, {"order_no", 1}});
        c = appendRow(quillon, {{"name", "C"}, {"order_no", 3}, {"node_model_history_id", Q_UINT64_C(999999)}});
    }
    void TearDown() override
    {
        // One test turns enterprise mode on. GoogleTest calls TearDown even when an ASSERT ended
        // the test early, so the mode is reset on that path too.
        project()->setEnterpriseMode(false);
        ProjectFixture::TearDown();
    }
    static QVTRecord current(OpenAnimation &dlg) { return dlg.animationList()->dataSource()->currentRecord(); }
    static int column(OpenAnimation &dlg, const char *identity)
    {
        return dlg.animationList()->gridSource()->gridSetting()->columnOfIdentity(QLatin1String(identity));
    }
    static QPushButton *copyButton(OpenAnimation &dlg)
    {
        return dlg.findChild<QPushButton *>(QStringLiteral("m_btnCopyAnimation"));
    }
    // Gives null when the cell has no widget or one that is not a push button. Fetch the button
    // anew after the list has changed rather than keeping the pointer.
    static QPushButton *deleteButton(OpenAnimation &dlg, const QVTRecord &r)
    {
        const QModelIndex i = dlg.animationList()->treeIndex(r, column(dlg, "col_operation"));
        return qobject_cast<QPushButton *>(dlg.animationList()->indexWidget(i));
    }
    static QString cell(OpenAnimation &dlg, const QVTRecord &r, const char *identity)
    {
        return dlg.animationList()->treeIndex(r, column(dlg, identity)).data().toString();
    }

    QVTTable quillon, history;
    QVTRecord v2, a, b, c;
};

TEST_F(OpenAnimationTest, OpenRowIsCurrentAndTheCurrentRowIsChosen)
{
    OpenAnimation dlg(nullptr, a.id64());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打开动画"));
    EXPECT_EQ(current(dlg), a);
    EXPECT_TRUE(copyButton(dlg)->isEnabled());
    // isHidden() reads the button's own flag, so it works although the dialog is not shown here;
    // isVisible() would be false in any case.
    EXPECT_FALSE(copyButton(dlg)->isHidden());
    EXPECT_TRUE(dlg.animationList()->isColumnHidden(column(dlg, "col_version")));
    // The cell is filled although its column is hidden: version 2 of the history row that A points
    // to becomes V2.
    EXPECT_EQ(cell(dlg, a, "col_version"), QStringLiteral("V2"));
    EXPECT_EQ(cell(dlg, b, "col_modified_date"), QString());

    // The result follows the row that is current at accept(), not the id the dialog was opened
    // with: opened on A, moved to C, it returns C.
    dlg.animationList()->setCurrentRecord(c);
    dlg.accept();
    EXPECT_EQ(dlg.chosenAnimationId(), c.id64());

    OpenAnimation rejected(nullptr, a.id64());
    rejected.reject();
    // Zero means that no animation was chosen.
    EXPECT_EQ(rejected.chosenAnimationId(), 0u);
}

TEST_F(OpenAnimationTest, RemovedOpenRowLeavesNoCurrentRowAndTheVersionsShown)
{
    // This id belongs to none of the rows, as when the open animation has been deleted. The copy
    // button is then disabled but stays in place; enterprise mode is what hides it, even with a
    // valid current row.
    OpenAnimation dlg(nullptr, Q_UINT64_C(123456789));
    EXPECT_TRUE(current(dlg).isNull());
    EXPECT_FALSE(copyButton(dlg)->isEnabled());
    EXPECT_FALSE(copyButton(dlg)->isHidden());
    EXPECT_FALSE(dlg.animationList()->isColumnHidden(column(dlg, "col_version")));
    dlg.accept();
    EXPECT_EQ(dlg.chosenAnimationId(), 0u);

    project()->setEnterpriseMode(true);
    OpenAnimation enterprise(nullptr, a.id64());
    EXPECT_TRUE(enterprise.findChild<QPushButton *>(QStringLiteral("m_btnCopyAnimation"))->isHidden());
}

TEST_F(OpenAnimationTest, DeleteAsksOnceAndOnlyOkRemovesTheRow)
{
    OpenAnimation dlg(nullptr, a.id64());
    QList<quint64> deleted;
    // The receiver of the signal removes the row, so the test does it here. The list of ids shows
    // whether and for which row the dialog emitted.
    QObject::connect(&dlg, &OpenAnimation::sigDeleteAnimation, [&](quint64 id) {
        deleted.append(id);
        quillon.remove(quillon.findByID64(id));
    });
    for (const QVTRecord &r : {a, b, c}) {
        QPushButton *button = deleteButton(dlg, r);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("删除"));
        EXPECT_EQ(button->property("animation_id").value<quint64>(), r.id64());
    }

    BoxAnswer answer;
    answer.press(QMessageBox::Cancel);
    deleteButton(dlg, b)->click();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.text, QStringLiteral("确定删除动画及其所有动作？"));
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(quillon.recordCount(), 3);

    answer.press(QMessageBox::Ok);
    deleteButton(dlg, b)->click();
    // One box per click: 1 from the cancelled try plus 1 from this one.
    EXPECT_EQ(answer.shown, 2);
    EXPECT_EQ(deleted, QList<quint64>{b.id64()});
    // Lets events posted by the removal run before the buttons are looked up again.
    QApplication::processEvents();
    EXPECT_EQ(quillon.recordCount(), 2);
    // The rows left have their buttons again.
    EXPECT_NE(deleteButton(dlg, a), nullptr);
    EXPECT_NE(deleteButton(dlg, c), nullptr);
}

TEST_F(OpenAnimationTest, CopiesKeepTheSourceVersionAndGetIdsOfTheirOwn)
{
    OpenAnimation dlg(nullptr, a.id64());
    copyButton(dlg)->click();
    // The new copy becomes the current row, which is how the test gets hold of it.
    const QVTRecord first = current(dlg);
    // Back to A, otherwise the second copy would be made from the first one.
    dlg.animationList()->setCurrentRecord(a);
    copyButton(dlg)->click();
    const QVTRecord second = current(dlg);
    ASSERT_EQ(quillon.recordCount(), 5);
    for (const QVTRecord &copy : {first, second}) {
        EXPECT_NE(copy.id64(), a.id64());
        EXPECT_EQ(copy.asUInt64(QStringLiteral("node_model_history_id")), v2.id64());
        // The order number is copied as well, so both copies carry A's 2.
        for (const char *field : {"name", "animation", "qemt_edited_path", "order_no"})
            EXPECT_EQ(copy.asString(QLatin1String(field)), a.asString(QLatin1String(field))) << field;
    }
    EXPECT_NE(first.id64(), second.id64());
}

TEST_F(OpenAnimationTest, RowsWithoutAKnownVersionAreNotCopied)
{
    // B has no version id, so the copy is refused with a message.
    OpenAnimation dlg(nullptr, b.id64());
    BoxAnswer answer;
    answer.press(QMessageBox::Ok);
    copyButton(dlg)->click();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(answer.text, QStringLiteral("节点模型可能被其他人修改，请及时更新项目数据！"));
    EXPECT_EQ(quillon.recordCount(), 3);

    // A version row that is gone: nothing copied, nothing asked.
    dlg.animationList()->setCurrentRecord(c);
    // No press is armed for this click, so a modal box would wait here unanswered and hold up the
    // test.
    copyButton(dlg)->click();
    QApplication::processEvents();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(quillon.recordCount(), 3);
}

} // namespace

// Shown, every row's 删除 sits inside its own cell, none lies elsewhere
// (over the first row's number and name), and the dates are not cut.
TEST_F(OpenAnimationTest, DeleteButtonsSitInTheirCellsAndDatesShowWhole)
{
    // Set before the dialog is built, so that the list already holds the date when it lays out its
    // columns.
    a.setAsString(QStringLiteral("modified_date"), QStringLiteral("2026-12-17T10:11:12"));
    OpenAnimation dlg(nullptr, a.id64());
    dlg.show();
    // Cells and buttons get their final geometry once the show and layout events have run.
    QApplication::processEvents();
    ContextMenuTableView *list = dlg.animationList();
    // Takes all push buttons below the viewport, including any that belong to no cell, for the
    // count at the end.
    const QList<QPushButton *> buttons = list->viewport()->findChildren<QPushButton *>();
    int inCells = 0;
    for (const QVTRecord &r : {a, b, c}) {
        const QModelIndex index = list->treeIndex(r, column(dlg, "col_operation"));
        QPushButton *button = deleteButton(dlg, r);
        ASSERT_TRUE(button);
        SCOPED_TRACE(qPrintable(r.asString(QStringLiteral("name"))));
        // visualRect() is in viewport coordinates, the same ones as the geometry of a button that
        // is a direct child of the viewport.
        const QRect cellRect = list->visualRect(index);
        EXPECT_TRUE(cellRect.contains(button->geometry()))
            << button->geometry().x() << "," << button->geometry().y() << " " << button->width() << "x"
            << button->height() << " in " << cellRect.x() << "," << cellRect.y() << " " << cellRect.width() << "x"
            << cellRect.height();
        EXPECT_GE(button->height(), button->minimumSizeHint().height()) << "the button is not squashed";
        ++inCells;
    }
    int shownButtons = 0;
    for (QPushButton *b : buttons)
        shownButtons += b->isVisible() ? 1 : 0;
    // Each of the three rows accounts for one button, so a fourth visible one would be a stray.
    EXPECT_EQ(shownButtons, inCells) << "no stray button";
    const QModelIndex date = list->treeIndex(a, column(dlg, "col_modified_date"));
    // The column needs the width of the text plus 6 pixels for the space around it.
    EXPECT_GE(list->visualRect(date).width(), list->fontMetrics().horizontalAdvance(date.data().toString()) + 6);
}

// A name on two lines makes its row taller: every 删除 stays centred on its
// own row, level with the row's name, and below the row before.
TEST_F(OpenAnimationTest, DeleteButtonsStayOnTheirRowsBesideATwoLineName)
{
    b.setAsString(QStringLiteral("name"), QStringLiteral("三号楼主体结构施工\n第二阶段"));
    OpenAnimation dlg(nullptr, a.id64());
    dlg.show();
    QApplication::processEvents();
    ContextMenuTableView *list = dlg.animationList();
    // Starts above the viewport, so a first button at y = 0 still passes the comparison.
    int previousBottom = -1;
    for (const QVTRecord &r : {b, a, c}) { // by order_no
        SCOPED_TRACE(qPrintable(r.asString(QStringLiteral("name"))));
        QPushButton *button = deleteButton(dlg, r);
        ASSERT_TRUE(button);
        const QRect row = list->visualRect(list->treeIndex(r, column(dlg, "col_operation")));
        const QRect name = list->visualRect(list->treeIndex(r, column(dlg, "col_name")));
        // Mapped to the viewport, so the rectangle compares with the cells whatever widget the
        // button sits in.
        const QRect at(button->mapTo(list->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(row.contains(at));
        // Two pixels are allowed for rounding when heights are halved.
        EXPECT_LE(std::abs(at.center().y() - name.center().y()), 2);
        EXPECT_GT(at.top(), previousBottom);
        previousBottom = row.bottom();
    }
}
