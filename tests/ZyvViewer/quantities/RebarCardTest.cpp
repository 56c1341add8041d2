/*
 * Checks how picks in the rebar settings dialog travel to the quantity filter. The dialog turns
 * checked items into a semicolon-separated text, the model keeps such a text per row and shows
 * names for codes, and the card gathers the rows into entries stored under "BarCode". Dialog and
 * model are tested alone first, then together through the card. The card tests drive a dialog that
 * opens in the middle of a call, so they install a static hook before the click and clear it
 * afterwards.
 */
#include "BarQueryDelegate.h"
#include "BarQueryDlg.h"
#include "BarQueryModel.h"
#include "ControlShot.h"
#include "SeniorBarClassificationWgt.h"

#include <KRVAbstractButtonEdit.h>
#include <KorvanTableView.h>
#include <TreeWidget.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Sorting makes a comparison independent of the order in which the picks are listed. Parts sort as
// text, which puts "12" before "4.5".
QStringList sortedParts(const QString &text)
{
    QStringList parts = text.split(';', Qt::SkipEmptyParts);
    parts.sort();
    return parts;
}

QStringList topTexts(const TreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out << tree->topLevelItem(i)->text(0);
    return out;
}

TEST(BarQueryDlg, CodeRowsOfferTheirTablesAndDropCodesNotOffered)
{
    struct Case {
        int row;
        // Codes are positions in the offered list. Row 0 offers three types, so of 1, 3 and 4 only
        // 1 survives; row 1 offers four, so 3 stays and -1 is dropped.
        QVector<int> current;
        QString title, label;
        QStringList offered;
        QString result;
    } cases[] = {
        {0, {1, 3, 4}, "类型设置", "钢筋类型:", {"普通钢筋", "冷轧带肋", "冷轧扭"}, "1"},
        {1, {3, -1}, "归类设置", "钢筋专业过滤:", {"直筋", "箍筋", "马凳筋", "梁垫铁"}, "3"},
        {4, {}, "搭接类型设置", "搭接类型:",
         {"绑扎", "单面焊", "双面焊", "电渣压力焊", "锥螺纹连接", "直螺纹连接", "对焊", "套管挤压", "锥螺纹(可调型)", "气压焊"},
         ""},
    };
    for (const Case &c : cases) {
        BarQueryDlg dlg;
        // A new dialog still has its class name as title, so the title checked below must come
        // from initForRow or the fill that follows it.
        EXPECT_EQ(dlg.windowTitle(), "BarQueryDlg");
        dlg.initForRow(c.row);
        if (c.row == 0)
            dlg.fillTypeList(3, c.current);
        else if (c.row == 1)
            dlg.fillClassificationList(4, c.current);
        else
            dlg.fillJointTypeList(10, c.current);
        EXPECT_EQ(dlg.windowTitle(), c.title);
        EXPECT_EQ(dlg.label()->text(), c.label);
        EXPECT_EQ(topTexts(dlg.tree()), c.offered);
        EXPECT_EQ(dlg.resultText(c.row), c.result) << c.row;
        EXPECT_EQ(dlg.tree()->indentation(), 0);
    }
}

TEST(BarQueryDlg, GradeRowAllAndNoneAndUnknownGrades)
{
    BarQueryDlg dlg;
    dlg.initForRow(2);
    // X999 is in neither group, so it must vanish from the result and not be echoed back.
    dlg.fillLevelTree({"HRB400", "X999"});
    EXPECT_EQ(topTexts(dlg.tree()), QStringList({"11G", "03G"}));
    EXPECT_EQ(dlg.tree()->topLevelItem(0)->child(0)->text(0), "HPB300");
    EXPECT_EQ(dlg.tree()->topLevelItem(1)->child(3)->text(0), "新三级钢");
    EXPECT_EQ(dlg.resultText(2), "HRB400");
    QTest::mouseClick(dlg.checkAllButton(), Qt::LeftButton);
    // The group headings must not reach the result. Repeats are kept on both sides, so a grade
    // offered in both groups would have to appear twice.
    const QStringList all = sortedParts(dlg.resultText(2));
    QStringList grades;
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < dlg.tree()->topLevelItem(g)->childCount(); ++i)
            grades << dlg.tree()->topLevelItem(g)->child(i)->text(0);
    grades.sort();
    EXPECT_EQ(all, grades);
    EXPECT_FALSE(all.contains("11G"));
    EXPECT_FALSE(all.contains("03G"));
    dlg.show();
    saveControlShot(&dlg, "zyvviewer_rebar_settings_dialog.png");
    QTest::mouseClick(dlg.uncheckAllButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.resultText(2), "");
}

TEST(BarQueryDlg, DiametersStayTexts)
{
    BarQueryDlg dlg;
    dlg.initForRow(3);
    // 13 is not among the 31 offered diameters and is dropped, while 4.5 must keep its decimal
    // part.
    dlg.fillDiameterList({"4.5", "12", "13"});
    EXPECT_EQ(dlg.tree()->topLevelItemCount(), 31);
    EXPECT_EQ(dlg.tree()->topLevelItem(2)->text(0), "4.5");
    EXPECT_EQ(sortedParts(dlg.resultText(3)), QStringList({"12", "4.5"}));
}

TEST(BarQueryModel, RowsCaptionsAndTexts)
{
    BarQueryModel m;
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 0);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "查询规则");
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "查询范围");
    EXPECT_EQ(m.data(m.index(4, 0)).toString(), "搭接类型");
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "");
    // Empty parts are skipped, and the given order is kept: "1;;0" becomes 1 and 0, not 0 and 1.
    m.setTypeCodes("1;;0");
    // A part that is not a number becomes code 0. A code past the ten joint names is kept but has
    // an empty name, so 9, x, 12 reads back as 9;0;12 and shows two names followed by a bare
    // semicolon.
    m.setJointCodes("9;x;12");
    m.setGradeTexts("HRB400;HRB400E;");
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "冷轧带肋;普通钢筋");
    EXPECT_EQ(m.typeCodesText(), "1;0");
    EXPECT_EQ(m.data(m.index(4, 1)).toString(), "气压焊;绑扎;");
    EXPECT_EQ(m.jointCodesText(), "9;0;12");
    EXPECT_EQ(m.gradesText(), "HRB400;HRB400E");
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::EditRole).isValid());
    // setData reports success but stores nothing, so text typed into an editor cannot replace the
    // row's codes.
    EXPECT_TRUE(m.setData(m.index(1, 1), "typed"));
    EXPECT_EQ(m.classificationCodesText(), "");
    EXPECT_TRUE(m.flags(m.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(1, 0)) & Qt::ItemIsEditable);
}

// Runs the row's settings dialog through the card: the step checks what
// the dialog shows and presses a button.
void editRow(SeniorBarClassificationWgt &card, int row, const std::function<void(BarQueryDlg *)> &step)
{
    // The zero timer lets the hook return first and runs the step once an event loop is turning,
    // when the dialog is up. With the dialog as context object, the timer is dropped if the dialog
    // dies before it fires.
    SeniorBarClassificationWgt::setDialogHook([step](BarQueryDlg *dlg) { QTimer::singleShot(0, dlg, [dlg, step] { step(dlg); }); });
    card.slotEllipsisBttonClicked(card.model()->index(row, 1));
    // The hook is static and would otherwise act on dialogs opened by later tests.
    SeniorBarClassificationWgt::setDialogHook({});
}

// The recursive search also reaches grades below their group items. Texts must match whole, so "8"
// does not tick "18"; items not named keep their state, which lets a step add to earlier picks.
void checkTexts(TreeWidget *tree, const QStringList &texts)
{
    for (QTreeWidgetItem *item : tree->findItems("*", Qt::MatchWildcard | Qt::MatchRecursive))
        if (texts.contains(item->text(0)))
            item->setCheckState(0, Qt::Checked);
}

TEST(RebarCard, EntriesFromTheRows)
{
    SeniorBarClassificationWgt card;
    EXPECT_EQ(card.objectName(), "SeniorBarClassificationWgt");
    EXPECT_TRUE(card.isFilterEmpty());
    QuantityFilterMap filter;
    card.collectFilter(filter);
    EXPECT_FALSE(filter.contains("BarCode"));

    editRow(card, 0, [](BarQueryDlg *dlg) {
        checkTexts(dlg->tree(), {"冷轧带肋", "普通钢筋"});
        dlg->okButton()->click();
    });
    editRow(card, 2, [](BarQueryDlg *dlg) {
        checkTexts(dlg->tree(), {"HRB400", "HRB400E"});
        dlg->okButton()->click();
    });
    editRow(card, 3, [](BarQueryDlg *dlg) {
        checkTexts(dlg->tree(), {"8", "10"});
        dlg->okButton()->click();
    });
    editRow(card, 4, [](BarQueryDlg *dlg) {
        checkTexts(dlg->tree(), {"对焊"});
        dlg->okButton()->click();
    });
    // Cancel leaves the row as it was, whatever was checked.
    editRow(card, 4, [](BarQueryDlg *dlg) {
        // The reopened dialog starts from the stored row: counted from 0, 对焊 is joint name 6.
        EXPECT_EQ(dlg->resultText(4), "6");
        checkTexts(dlg->tree(), {"绑扎"});
        dlg->cancelButton()->click();
    });
    EXPECT_EQ(card.model()->jointCodesText(), "6");
    EXPECT_EQ(card.model()->data(card.model()->index(0, 1)).toString().split(';').size(), 2);

    EXPECT_FALSE(card.isFilterEmpty());
    QuantityFilterMap record;
    card.collectFilter(record);
    ASSERT_TRUE(record.contains("BarCode"));
    // static_cast makes no run-time check, so this type must be the one the card stores under the
    // key.
    const auto *entries = static_cast<const RebarFilterEntries *>(record.value("BarCode"));
    QStringList types = entries->values("type"), grades = entries->values("level_name"),
                diameters = entries->values("bar_diam");
    types.sort();
    grades.sort();
    diameters.sort();
    EXPECT_EQ(types, QStringList({"0", "1"}));
    EXPECT_EQ(grades, QStringList({"HRB400", "HRB400E"}));
    EXPECT_EQ(diameters, QStringList({"10", "8"}));
    // Joints leave the card as names although the model holds code 6, whereas types leave as
    // codes.
    EXPECT_EQ(entries->values("joint_type"), QStringList({"对焊"}));
    // Row 1 was never edited, and an unedited row adds no values.
    EXPECT_TRUE(entries->values("bar_lb").isEmpty());
}

TEST(RebarCard, OnlyTheButtonEditsAValueCell)
{
    SeniorBarClassificationWgt card;
    card.resize(400, 300);
    card.show();
    auto *delegate = qobject_cast<BarQueryDelegate *>(card.tableView()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->editStyle(card.model()->index(1, 0)), 0);
    EXPECT_EQ(delegate->editStyle(card.model()->index(1, 1)), 4);
    QList<QModelIndex> clicked;
    QObject::connect(delegate, &BarQueryDelegate::signalEllipsisButtonClicked,
                     [&](const QModelIndex &i) { clicked << i; });
    // Whatever dialog the button opens is rejected from its own timer; a modal one would otherwise
    // wait for a user.
    SeniorBarClassificationWgt::setDialogHook(
        [](BarQueryDlg *dlg) { QTimer::singleShot(0, dlg, [dlg] { dlg->reject(); }); });
    QStyleOptionViewItem option;
    QWidget *editor = delegate->createEditor(card.tableView()->viewport(), option, card.model()->index(1, 1));
    auto *edit = qobject_cast<KRVAbstractButtonEdit *>(editor);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->lineEdit()->isReadOnly());
    edit->button()->click();
    // Cleared before the next assertion, which may leave the test early.
    SeniorBarClassificationWgt::setDialogHook({});
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().row(), 1);
    // The editor was requested directly from the delegate, not through the view, so the test
    // deletes it itself.
    delete editor;
}

} // namespace
