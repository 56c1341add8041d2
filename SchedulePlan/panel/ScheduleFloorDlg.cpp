/*
 * Shows the building and floor records of the project as a check tree and, on accept, turns the
 * checked floors into two comma-joined texts. The tree is rebuilt from the tables at construction,
 * on a search and when the search is cleared; both search slots read the checked ids before the
 * rebuild and set them again after it. accept() looks the checked ids up in the floor table once
 * more, and until it has run both texts are empty.
 */
#include "ScheduleFloorDlg.h"

#include <MirelProject.h>
#include <QueryLineEdit.h>
#include <TreeWidget.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVTField.h>
#include <QVTFilterText.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>
#include <map>

namespace {

QVTTable projectTable(const QString &name)
{
    // A null table stands for "no project loaded"; callers test isNull() before they read from it.
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->table(name) : QVTTable();
}

TreeNodeData node(const QVTRecord &r)
{
    TreeNodeData n;
    n.id = qint64(r.id64());
    n.text = r.asString(QStringLiteral("name"));
    n.order = r.asInteger(QStringLiteral("order_no"));
    return n;
}

} // namespace

ScheduleFloorDlg::ScheduleFloorDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ScheduleFloorDlg"));
    setWindowTitle(tr("楼层选择"));
    resize(300, 400);
    auto *layout = new QVBoxLayout(this);
    m_query = new QueryLineEdit;
    m_query->setParent(this);
    m_tree = new TreeWidget(this);
    layout->addWidget(m_query);
    layout->addWidget(m_tree);
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnOk = new QPushButton(tr("确定"), this);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(tr("取消"), this);
    row->addWidget(m_btnOk);
    row->addWidget(m_btnCancel);
    layout->addLayout(row);
    connect(m_btnOk, &QPushButton::clicked, this, &ScheduleFloorDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &ScheduleFloorDlg::reject);
    connect(m_query, &QueryLineEdit::signalQuery, this, &ScheduleFloorDlg::slotFilter);
    connect(m_query, &QueryLineEdit::signalClear, this, &ScheduleFloorDlg::slotClearFilter);
    loadTree();
}

QSet<quint64> ScheduleFloorDlg::checkedFloors() const
{
    QSet<quint64> ids;
    m_tree->collectLeafIds(ids, 1);
    return ids;
}

void ScheduleFloorDlg::loadTree()
{
    m_tree->clearTree();
    QVector<TreeNodeData> nodes;
    const QVTTable buildings = projectTable(QStringLiteral("building"));
    const QVTTable floors = projectTable(QStringLiteral("floor"));
    for (int i = 0; !buildings.isNull() && i < buildings.recordCount(); ++i) {
        const QVTRecord b = buildings.records(i);
        TreeNodeData n = node(b);
        if (!floors.isNull())
            for (const QVTRecord &f : floors.createRecordList(QStringLiteral("building_id=%1").arg(b.id64())))
                n.children.append(node(f));
        if (n.children.isEmpty()) {
            // A building without floors stays a leaf that names no floor id.
            n.key = QStringLiteral("building-%1").arg(b.id64());
            n.id = -1;
        }
        nodes.append(n);
    }
    m_tree->buildTree(nodes, Qt::Unchecked);
}

void ScheduleFloorDlg::slotFilter()
{
    const QString text = m_query->text();
    // An empty search leaves the tree as it is; slotClearFilter() is what brings the full tree
    // back.
    if (text.isEmpty())
        return;
    const QVTTable buildings = projectTable(QStringLiteral("building"));
    const QVTTable floors = projectTable(QStringLiteral("floor"));
    if (floors.isNull())
        return;
    // The search text is a literal of the filter.
    std::map<quint64, QVector<TreeNodeData>> byBuilding;
    const QVTRecordList matches = floors.createRecordList(
        QStringLiteral("%1 like %2").arg(QStringLiteral("name"), QVTFilterText::likeContains(text)));
    // Grouping by building id gives each building one node, with just its matching floors beneath
    // it.
    for (const QVTRecord &f : matches)
        byBuilding[f.asUInt64(QStringLiteral("building_id"))].append(node(f));
    // Read before clearTree(), because the checks live only in the tree.
    const QSet<quint64> checked = checkedFloors();
    m_tree->clearTree();
    QVector<TreeNodeData> nodes;
    for (auto &entry : byBuilding) {
        const QVTRecord b = buildings.isNull() ? QVTRecord() : buildings.findByID64(entry.first);
        // Floors whose building record cannot be found are left out, as they would have no parent
        // node.
        if (b.isNull())
            continue;
        TreeNodeData n = node(b);
        n.children = entry.second;
        nodes.append(n);
    }
    m_tree->buildTree(nodes, Qt::Unchecked);
    m_tree->setCheckedIds(checked, nullptr, Qt::Checked);
}

void ScheduleFloorDlg::slotClearFilter()
{
    const QSet<quint64> checked = checkedFloors();
    loadTree();
    m_tree->setCheckedIds(checked, nullptr, Qt::Checked);
}

void ScheduleFloorDlg::accept()
{
    const QVTTable floors = projectTable(QStringLiteral("floor"));
    QList<quint64> ids = checkedFloors().values();
    // A QSet has no defined order. Sorting makes the same choice give the same text: floors 12, 3
    // and 7 become "3,7,12".
    std::sort(ids.begin(), ids.end());
    QStringList idTexts, names;
    for (quint64 id : ids) {
        const QVTRecord f = floors.isNull() ? QVTRecord() : floors.findByID64(id);
        // The skip comes before either list grows, so the n-th id and the n-th name belong to the
        // same floor.
        if (f.isNull())
            continue;
        idTexts << QString::number(id);
        const QVTRecord b = f.findField(QStringLiteral("building_id")).masterRecord();
        // Floor "3F" of building "A" gives "A-3F"; without a building record the name becomes
        // "-3F".
        names << (b.isNull() ? QString() : b.asString(QStringLiteral("name"))) + QLatin1Char('-')
                     + f.asString(QStringLiteral("name"));
    }
    m_floorIds = idTexts.join(QLatin1Char(','));
    m_floorNames = names.join(QLatin1Char(','));
    QDialog::accept();
}

void ScheduleFloorDlg::reject()
{
    QDialog::reject();
}
