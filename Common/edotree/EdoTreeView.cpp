/*
 * Fills a tree with elements chosen by a stored filter or by a name search, and reports what the
 * user selects. Setting a filter marks the tree as not built; it is filled at once when visible,
 * otherwise at the next show event. Filter and search both end in a floor, type and element table
 * that goes to the model, after which the selection handler is attached. A selection change is
 * spread to whole subtrees while the selection model's signals are blocked, and the result is then
 * read from the flags in the model's nodes.
 */
#include "EdoTreeView.h"

#include <MessageBoxes.h>
#include "QueryLineEdit.h"
#include "TreeDataModel.h"

#include <EdoManager.h>
#include <Project.h>
#include <XSqlException.h>
#include <XSqlTable.h>
#include <ZYVException.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Adds the ids of the project database's elements whose name is like the
// pattern under their floor (or site) column.
void addNameHits(Project *project, const char *table, const char *floorColumn, const QString &pattern,
                 FloorEdoIds &hits)
{
    XSQLite::XSqlTable sql = project->getSQLTable(QString::fromLatin1(table));
    // The pattern is passed as a bound value, while the column name becomes part of the SQL text
    // and must therefore be a fixed one.
    sql.Open(std::string("id,") + floorColumn, "name LIKE ?", "", {XSQLite::XSqlValue(pattern)});
    for (int i = 0; i < sql.RecordCount(); ++i) {
        const XSQLite::XSqlRecord record = sql.GetRecord(i);
        hits[FLOORID(record.GetValue(floorColumn).AsInt64())].insert(EDOID(record.GetValue("id").AsInt64()));
    }
}

// The elements of the id table that the manager has, by floor and type;
// every known floor gets an entry.
FloorTypeEdoHash knownEdos(const EdoManager::AllEdos &all, const FloorEdoIds &ids)
{
    FloorTypeEdoHash data;
    for (auto floor = ids.constBegin(); floor != ids.constEnd(); ++floor) {
        // Floors the manager does not have are dropped, even when the database found elements on
        // them.
        const auto known = all.constFind(floor.key());
        if (known == all.constEnd())
            continue;
        auto &types = data[floor.key()];
        for (EDOID id : *floor)
            if (Edo *edo = known->value(id))
                types[UINT64(edo->elementTypeID())].insert(id, edo);
    }
    return data;
}

} // namespace

EdoTreeView::EdoTreeView(QWidget *parent)
    : QWidget(parent), m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
{
    // Queued connections look up argument types by name, so the table is registered under its
    // alias and under the spelled-out type the signal uses.
    qRegisterMetaType<FloorEdoIds>("FloorEdoIds");
    qRegisterMetaType<FloorEdoIds>("QHash<FLOORID,QSet<EDOID> >");

    m_search = new QueryLineEdit;
    connect(m_search, &QueryLineEdit::signalQuery, this, &EdoTreeView::slotQueryEDOs);
    connect(m_search, &QueryLineEdit::signalClear, this, &EdoTreeView::slotClearQuery);

    m_tree = new QTreeView;
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->header()->hide();
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAlternatingRowColors(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_search);
    layout->addWidget(m_tree);

    // The tree is passed as the view to work with, not as an owner; the destructor deletes the
    // model.
    m_model = new TreeDataModel(m_tree);
}

EdoTreeView::~EdoTreeView()
{
    // The tree view is a child widget and outlives this destructor body, so it must let go of the
    // model first.
    m_tree->setModel(nullptr);
    delete m_model;
}

void EdoTreeView::showFloorElementTypes(const QSet<UINT64> &floorIds, const QSet<UINT64> &elementTypeIds)
{
    m_edos.clear();
    m_segments.clear();
    m_floors = floorIds;
    m_elementTypes = elementTypeIds;
    rebuildWhenVisible();
}

void EdoTreeView::showSegmentElementTypes(const QSet<UINT64> &segmentIds, const QSet<UINT64> &elementTypeIds)
{
    m_edos.clear();
    // filteredEdos tests floors before segments, so floors left over from an earlier call would
    // win.
    m_floors.clear();
    m_segments = segmentIds;
    m_elementTypes = elementTypeIds;
    rebuildWhenVisible();
}

void EdoTreeView::showEdos(const FloorEdoIds &edos)
{
    m_floors.clear();
    // Without element types neither the floor nor the segment branch of filteredEdos applies, and
    // m_edos decides.
    m_elementTypes.clear();
    m_edos = edos;
    rebuildWhenVisible();
}

void EdoTreeView::rebuildWhenVisible()
{
    // Resetting the flag is what lets rebuild() do its work; a hidden widget leaves that to
    // showEvent.
    m_built = false;
    if (isVisible())
        rebuild();
}

void EdoTreeView::showEvent(QShowEvent *event)
{
    // Returns at once when the tree is already built, so hiding and showing the widget keeps its
    // rows and selection.
    rebuild();
    QWidget::showEvent(event);
}

void EdoTreeView::clearTree()
{
    m_model->clear();
}

void EdoTreeView::refreshView()
{
    m_tree->viewport()->update();
}

FloorTypeEdoHash EdoTreeView::filteredEdos() const
{
    FloorTypeEdoHash data;
    EdoManager *manager = currentEdoManager();
    if (!manager)
        return data;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    if (!m_floors.isEmpty() && !m_elementTypes.isEmpty()) {
        for (auto floor = all.constBegin(); floor != all.constEnd(); ++floor) {
            if (!m_floors.contains(floor.key()))
                continue;
            // Makes the floor's entry even when no element matches, so the floor still appears as
            // an empty branch.
            auto &types = data[floor.key()];
            for (Edo *edo : *floor)
                if (!edo->isSlice() && m_elementTypes.contains(UINT64(edo->elementTypeID())))
                    types[UINT64(edo->elementTypeID())].insert(edo->id(), edo);
        }
    } else if (!m_segments.isEmpty() && !m_elementTypes.isEmpty()) {
        // Floor mode leaves out slices; this mode leaves out elements that have slices and lets
        // the slices in. Segment id 0 counts as no segment. Floors get an entry here only when an
        // element matches.
        for (auto floor = all.constBegin(); floor != all.constEnd(); ++floor)
            for (Edo *edo : *floor) {
                const quint64 segment = edo->getSegmentId();
                if (!edoHasSlice(edo) && segment != 0 && m_segments.contains(segment)
                    && m_elementTypes.contains(UINT64(edo->elementTypeID())))
                    data[floor.key()][UINT64(edo->elementTypeID())].insert(edo->id(), edo);
            }
    } else {
        // A floor or segment filter without element types also ends here and gives an empty tree,
        // since both setters clear m_edos.
        data = knownEdos(all, m_edos);
    }
    return data;
}

void EdoTreeView::rebuild()
{
    if (m_built)
        return;
    m_built = true;
    m_model->clear();
    if (m_floors.isEmpty() && m_segments.isEmpty() && m_elementTypes.isEmpty() && m_edos.isEmpty()) {
        m_tree->setModel(m_model);
        return;
    }
    showBuilt(filteredEdos());
}

void EdoTreeView::showBuilt(const FloorTypeEdoHash &data)
{
    m_model->build(data);
    m_tree->setModel(m_model);
    m_tree->expandAll();
    attachModel();
}

// Must follow setModel, which creates the selection model. Setting the same model again keeps the
// old selection model, so without the disconnect each rebuild would add a connection and one
// change would be handled several times.
void EdoTreeView::attachModel()
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    disconnect(selection, &QItemSelectionModel::selectionChanged, this, &EdoTreeView::slotSelectionChanged);
    connect(selection, &QItemSelectionModel::selectionChanged, this, &EdoTreeView::slotSelectionChanged);
}

void EdoTreeView::slotQueryEDOs()
{
    m_model->clear();
    const QString text = m_search->text().trimmed();
    // "wall" becomes "%wall%" and matches anywhere in a name; an empty text becomes "%%" and
    // matches every name that is not null.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    FloorEdoIds hits;
    Project *project = Project::instance();
    if (project) {
        // Hits collected before an exception are kept, so an error in the second table still
        // leaves the first table's elements to show.
        try {
            addNameHits(project, "edo", "floor_id", pattern, hits);
            addNameHits(project, "site_edo", "site_id", pattern, hits);
        } catch (const ZYVException &e) {
            showInformation(e.message(), this);
        } catch (const XSQLite::XSqlException &e) {
            qWarning("Element search failed: %s", e.what());
        }
    }
    if (hits.isEmpty()) {
        m_tree->setModel(m_model);
        return;
    }
    EdoManager *manager = currentEdoManager();
    showBuilt(manager ? knownEdos(manager->getAllEdo(), hits) : FloorTypeEdoHash());
}

void EdoTreeView::slotClearQuery()
{
    // The search left the stored filters alone, so a forced rebuild brings back the tree they
    // describe.
    m_built = false;
    rebuild();
}

void EdoTreeView::markSubtree(const QModelIndex &index, bool selected)
{
    TreeDataNode *node = index.isValid() ? m_model->nodeFromIndex(index) : nullptr;
    if (!node)
        return;
    const int count = node->childCount();
    // A type without rows has nothing to select yet. It keeps the flag set below, and
    // populateElements hands that to its elements when they are made.
    if (node->populated() && count > 0) {
        const QItemSelection children(m_model->index(0, 0, index), m_model->index(count - 1, 0, index));
        m_tree->selectionModel()->select(children,
                                         selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    }
    node->setSelected(selected);
    for (int row = 0; row < count; ++row)
        markSubtree(m_model->index(row, 0, index), selected);
}

void EdoTreeView::slotSelectionChanged(const QItemSelection &, const QItemSelection &deselected)
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    {
        // markSubtree changes the selection itself; unblocked, each of its calls would enter this
        // slot again.
        const QSignalBlocker blocker(selection);
        // Taken before the loop because markSubtree adds to the selection while the loop runs.
        const QModelIndexList chosen = selection->selectedIndexes();
        m_model->clearSelectedFlags(m_model->root());
        for (const QModelIndex &index : chosen)
            markSubtree(index, true);
        // When Ctrl takes a floor out of the selection, its children are still selected and the
        // loop above has just marked them again. The removed branches are therefore cleared
        // afterwards.
        if (m_modifiers && (m_modifiers() & Qt::ControlModifier)) {
            for (const QModelIndex &index : deselected.indexes())
                markSubtree(index, false);
        }
    }
    // With its signals blocked the selection model does not tell the view to repaint.
    m_tree->viewport()->update();
    FloorEdoIds edos;
    // Reads flags instead of selected rows, so elements of types not yet filled are reported too.
    m_model->collectSelectedEdos(m_model->root(), edos);
    emit sigSelectedEDOIds(edos);
}

void EdoTreeView::selectEdos(const QHash<EDOID, Edo *> &edos)
{
    if (!m_built || !m_tree->selectionModel())
        return;
    QItemSelectionModel *selection = m_tree->selectionModel();
    {
        const QSignalBlocker blocker(selection);
        // The model's selectEdos only adds to a selection, so the old one and its flags must go
        // first.
        selection->clearSelection();
        m_model->clearSelectedFlags(m_model->root());
        m_model->selectEdos(edos);
    }
    m_tree->viewport()->update();
}
