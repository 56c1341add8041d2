/*
 * Builds a check list for one filter row and turns the checked leaves back into text. A caller
 * picks the row with initForRow, fills the tree with the fill method that suits it and, after OK,
 * reads resultText. Trees come in two kinds: code lists, whose nodes are told apart by number, and
 * text lists, told apart by key. The row given to resultText must be of the same kind as the fill,
 * because neither side looks at the stored row, which here only picks the captions.
 */
#include "BarQueryDlg.h"

#include "RebarCodes.h"

#include <TreeNodeData.h>
#include <TreeWidget.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

struct RowText {
    const char *title;
    const char *label;
};
// Indexed by row number, so the order must stay that of rows 0 to 4. The texts are plain literals
// because tr() is applied when they are shown.
const RowText kRows[] = {{"类型设置", "钢筋类型:"},
                         {"归类设置", "钢筋专业过滤:"},
                         {"级别设置", "钢筋级别:"},
                         {"直径设置", "钢筋直径:"},
                         {"搭接类型设置", "搭接类型:"}};

} // namespace

BarQueryDlg::BarQueryDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BarQueryDlg"));
    resize(346, 400);
    setWindowTitle(QStringLiteral("BarQueryDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_label = new QLabel(QStringLiteral("TextLabel"), this);
    m_label->setObjectName(QStringLiteral("m_label"));
    m_treeWidget = new TreeWidget(this);
    m_treeWidget->setObjectName(QStringLiteral("m_treeWidget"));
    m_treeWidget->setHeaderLabels({QStringLiteral("1")});
    m_treeWidget->setHeaderHidden(true);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnCheckedAll = new QPushButton(tr("全部选择"), this);
    m_pBtnCancelAllChecked = new QPushButton(tr("取消全部"), this);
    m_pBtnOk = new QPushButton(tr("确定"), this);
    m_pBtnCancel = new QPushButton(tr("取消"), this);
    m_pBtnCheckedAll->setObjectName(QStringLiteral("m_pBtnCheckedAll"));
    m_pBtnCancelAllChecked->setObjectName(QStringLiteral("m_pBtnCancelAllChecked"));
    m_pBtnOk->setObjectName(QStringLiteral("m_pBtnOk"));
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    for (QPushButton *b : {m_pBtnCheckedAll, m_pBtnCancelAllChecked, m_pBtnOk, m_pBtnCancel})
        buttons->addWidget(b);
    column->addWidget(m_label);
    column->addWidget(m_treeWidget);
    column->addLayout(buttons);
    grid->addLayout(column, 0, 0);

    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pBtnCheckedAll, &QPushButton::clicked, this, &BarQueryDlg::slotCheckedAll);
    connect(m_pBtnCancelAllChecked, &QPushButton::clicked, this, &BarQueryDlg::slotCancelCheckedAll);
}

void BarQueryDlg::initForRow(int row)
{
    m_row = row;
    // A row outside 0 to 4 is still remembered, but kRows has no entry for it, so title and label
    // keep their earlier texts.
    if (row < 0 || row > 4)
        return;
    setWindowTitle(tr(kRows[row].title));
    m_label->setText(tr(kRows[row].label));
}

// Codes run from 0 to count - 1, and caption supplies the text for each. With count 3 and current
// {0, 2} the tree gets nodes 0, 1 and 2, and then 0 and 2 are checked.
void BarQueryDlg::fillCodes(int count, const QVector<int> &current, QString (*caption)(int))
{
    // The list has a single level, so there is no depth for an indentation to show.
    m_treeWidget->setIndentation(0);
    QVector<TreeNodeData> nodes;
    for (int code = 0; code < count; ++code)
        nodes.append(TreeNodeData{code, caption(code), {}, QString(), code});
    m_treeWidget->buildTree(nodes, Qt::Unchecked);
    QSet<UINT64> ids;
    // Cast to UINT64, -1 would become 18446744073709551615, which is no code of this list, so
    // negative codes are left out before the cast.
    for (int code : current)
        if (code >= 0)
            ids.insert(UINT64(code));
    m_treeWidget->setCheckedIds(ids, nullptr, Qt::Checked);
}

// Checks nodes by key: the id set stays empty, since both callers give every node the same number,
// -1, and numbers could not tell them apart.
void BarQueryDlg::fillTexts(const QVector<TreeNodeData> &nodes, const QStringList &current)
{
    m_treeWidget->buildTree(nodes, Qt::Unchecked);
    const QSet<QString> keys(current.cbegin(), current.cend());
    m_treeWidget->setCheckedIds({}, &keys, Qt::Checked);
}

void BarQueryDlg::fillTypeList(int count, const QVector<int> &current)
{
    fillCodes(count, current, barTypeText);
}

void BarQueryDlg::fillClassificationList(int count, const QVector<int> &current)
{
    fillCodes(count, current, barClassificationText);
}

void BarQueryDlg::fillJointTypeList(int count, const QVector<int> &current)
{
    fillCodes(count, current, jointTypeText);
}

// Makes a two-level tree, the grades under their group. A group carries its name as key too, but
// resultText collects leaves, so a group with grades under it adds no name of its own.
void BarQueryDlg::fillLevelTree(const QVector<QString> &current)
{
    QVector<TreeNodeData> nodes;
    for (const RebarGradeGroup &g : rebarGradeGroups()) {
        TreeNodeData group{-1, g.name, {}, g.name, 0};
        for (const QString &grade : g.grades)
            group.children.append(TreeNodeData{-1, grade, {}, grade, 0});
        nodes.append(group);
    }
    fillTexts(nodes, QStringList(current.toList()));
}

void BarQueryDlg::fillDiameterList(const QStringList &current)
{
    QVector<TreeNodeData> nodes;
    for (const QString &d : rebarDiameters())
        nodes.append(TreeNodeData{-1, d, {}, d, 0});
    fillTexts(nodes, current);
}

// The parts pass through a QSet, which has no fixed order: with codes 1 and 3 checked the result
// may be "1;3" or "3;1", so callers must not rely on the sequence. No checked leaf, or a row
// outside 0 to 4, gives an empty string.
QString BarQueryDlg::resultText(int row) const
{
    QStringList parts;
    if (row == 0 || row == 1 || row == 4) {
        QSet<UINT64> ids;
        m_treeWidget->collectLeafIds(ids, 1);
        for (UINT64 id : ids)
            parts << QString::number(id);
    } else if (row == 2 || row == 3) {
        QSet<QString> keys;
        m_treeWidget->collectLeafKeys(keys, 1);
        parts = QStringList(keys.cbegin(), keys.cend());
    }
    return parts.join(QLatin1Char(';'));
}

void BarQueryDlg::slotCheckedAll()
{
    m_treeWidget->setAllCheckState(Qt::Checked);
}

void BarQueryDlg::slotCancelCheckedAll()
{
    m_treeWidget->setAllCheckState(Qt::Unchecked);
}
