/*
 * Builds a tree of specialty, parent system and system for the systems found on a set of floors.
 * The slots turn element types into specialty ids and pass them to rebuildTree, which gets the
 * nodes from buildSystemNodes and hands them to the base tree. The floors of the last
 * slotBuildSystemTree call are kept, so slotBuildSysTree can change the element types alone.
 * Checks are either all set anew or carried over by id, depending on checkAllOnBuild.
 */
#include "SystemTreeWidget.h"

#include <MirelProject.h>
#include <QVTField.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>

namespace {

TreeNodeData node(UINT64 id, const QString &text, int order)
{
    TreeNodeData n;
    n.id = qint64(id);
    n.text = text;
    n.order = order;
    return n;
}

// Gives a null table when no project is loaded; buildSystemNodes then returns no nodes.
QVTTable projectTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->table(name) : QVTTable();
}

} // namespace

SystemTreeWidget::SystemTreeWidget(QWidget *parent) : TreeWidget(parent) {}

QSet<UINT64> SystemTreeWidget::specialtyIdsOf(const QSet<UINT64> &elementTypeIds)
{
    QSet<UINT64> out;
    // Integer division drops the last three digits: 3045 and 3120 both give 3, which the set holds
    // once.
    for (UINT64 type : elementTypeIds)
        out.insert(type / 1000u);
    return out;
}

void SystemTreeWidget::slotBuildSystemTree(const QSet<UINT64> &floorIds, const QSet<UINT64> &elementTypeIds)
{
    m_floorIds = floorIds;
    rebuildTree(m_floorIds, specialtyIdsOf(elementTypeIds));
}

// Uses the floors stored by slotBuildSystemTree; before its first call the set is empty and so is
// the tree.
void SystemTreeWidget::slotBuildSysTree(const QSet<UINT64> &elementTypeIds)
{
    rebuildTree(m_floorIds, specialtyIdsOf(elementTypeIds));
}

QVector<TreeNodeData> SystemTreeWidget::buildSystemNodes(const QSet<UINT64> &floorIds,
                                                         const QSet<UINT64> &specialtyIds) const
{
    QVector<TreeNodeData> tops;
    const QVTTable floorSystems = projectTable(QStringLiteral("floor_system"));
    const QVTTable systems = projectTable(QStringLiteral("system"));
    if (floorSystems.isNull() || systems.isNull())
        return tops;
    // QSet has no fixed order, so floors and then system ids are sorted to give the same node
    // order on every build.
    QList<UINT64> floors = floorIds.values();
    std::sort(floors.begin(), floors.end());
    QList<UINT64> systemIds;
    QSet<UINT64> seen;
    for (UINT64 floor : floors)
        for (const QVTRecord &r : floorSystems.createRecordList(QStringLiteral("floor_id=%1").arg(floor))) {
            const UINT64 id = r.asUInt64(QStringLiteral("system_id"));
            // A system that spans several floors has a floor_system row for each, but must appear
            // once in the tree.
            if (!seen.contains(id)) {
                seen.insert(id);
                systemIds << id;
            }
        }
    std::sort(systemIds.begin(), systemIds.end());
    for (UINT64 systemId : systemIds) {
        const QVTRecord system = systems.findByID64(systemId);
        if (system.isNull())
            continue;
        const UINT64 specialtyId = system.asUInt64(QStringLiteral("specialty_id"));
        // An empty specialty set therefore gives an empty tree.
        if (!specialtyIds.contains(specialtyId))
            continue;
        const int order = system.asInteger(QStringLiteral("order_no"));
        TreeNodeData specialty = node(specialtyId, system.evalExpr(QStringLiteral("~specialty_id.name")).asString(),
                                      int(specialtyId));
        TreeNodeData parent;
        // Only the direct parent is shown, not further ancestors. Its node takes the order number
        // of the first system that brings it in.
        if (!system.dataIsNull(QStringLiteral("parent_id")))
            parent = node(system.asUInt64(QStringLiteral("parent_id")),
                          system.evalExpr(QStringLiteral("~parent_id.name")).asString(), order);
        const TreeNodeData leaf = node(systemId, system.asString(QStringLiteral("name")), order);

        // top and shared point into vectors that may move their elements when they grow, so each
        // is used up before anything is appended to the vector it points into.
        TreeNodeData *top = findTreeNodeById(tops, specialty.id);
        if (top) {
            TreeNodeData *shared = nullptr;
            // Say systems 5 and 7 both have parent 2 in specialty 1. System 5 creates 1 > 2 > 5;
            // system 7 then finds specialty 1, finds 2 among its children and is added beside 5.
            if (parent.id != -1)
                for (TreeNodeData &child : top->children)
                    if (child.id == parent.id)
                        shared = &child;
            if (shared) {
                shared->children.append(leaf);
            } else if (parent.text.isEmpty()) {
                top->children.append(leaf);
            } else {
                // The leaf goes in first because append copies the node; a leaf added to parent
                // afterwards would not reach the tree.
                parent.children.append(leaf);
                top->children.append(parent);
            }
        } else {
            // First system of this specialty. A parent that is absent or has no name is left out,
            // and the system hangs directly under the specialty.
            if (parent.text.isEmpty()) {
                specialty.children.append(leaf);
            } else {
                parent.children.append(leaf);
                specialty.children.append(parent);
            }
            tops.append(specialty);
        }
    }
    return tops;
}

void SystemTreeWidget::rebuildTree(const QSet<UINT64> &floorIds, const QSet<UINT64> &specialtyIds)
{
    clearTree();
    const QVector<TreeNodeData> nodes = buildSystemNodes(floorIds, specialtyIds);
    // buildTree runs without the tree's item-change handling.
    if (checkAllOnBuild()) {
        buildTree(nodes, Qt::Checked);
        // The checked ids are collected by hand here, since the build does not record them.
        m_checkedIds.clear();
        collectLeafIds(m_checkedIds, 1);
    } else {
        // The ids to restore are held in a copy, so they do not depend on what the next two calls
        // do to m_checkedIds.
        const QSet<UINT64> checked = m_checkedIds;
        buildTree(nodes, Qt::Unchecked);
        setCheckedIds(checked, nullptr, Qt::Checked);
    }
}
