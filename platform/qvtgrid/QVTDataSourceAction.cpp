/*
 * Binds menu and toolbar actions to a grid's current record and carries out two row edits:
 * exchanging order numbers with a neighbour and deleting the row. Triggering runs the subclass's
 * execute(), which first brings the source up to date, looks up nodes, writes to the table,
 * rebuilds with refresh() and then recomputes the enabled state. Row nodes belong to the source
 * and are replaced by a rebuild, so whatever is needed afterwards is kept as records, not node
 * pointers.
 */
#include "QVTDataSourceAction.h"

#include "KRVException.h"
#include "QVTDataSource.h"
#include "QVTDeleteAction.h"
#include "QVTModel.h"
#include "QVTTable.h"

#include <QtDebug>

QVTDataSourceAction::QVTDataSourceAction(QObject *parent) : QAction(parent)
{
    // The virtual call is resolved when the action fires, so the subclass's execute() runs; its
    // bool result is dropped here.
    connect(this, &QAction::triggered, this, [this] { execute(); });
}

QVTDataSourceAction::QVTDataSourceAction(const QString &text, QObject *parent) : QVTDataSourceAction(parent)
{
    setText(text);
}

QVTDataSourceAction::QVTDataSourceAction(const QIcon &icon, const QString &text, QObject *parent)
    : QVTDataSourceAction(parent)
{
    setIcon(icon);
    setText(text);
}

void QVTDataSourceAction::setDataSource(QVTDataSource *source)
{
    // Old connections go first, otherwise the previous source would keep driving the enabled
    // state.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        // A reset can change a row's neighbours while the current record stays the same, so both
        // signals are needed.
        m_connections << connect(source, &QVTDataSource::currentRecordChanged, this, &QVTDataSourceAction::updateEnabled)
                      << connect(source, &QVTDataSource::resetDone, this, &QVTDataSourceAction::updateEnabled);
    }
    updateEnabled();
}

void QVTDataSourceAction::updateEnabled()
{
    setEnabled(canExecute());
}

QVTCustomRowNode *QVTDataSourceAction::currentNode() const
{
    if (!m_source || !m_source->currentRecord())
        return nullptr;
    return m_source->findRowNode(m_source->currentRecord());
}

QVTCustomRowNode *QVTDataSourceAction::neighbour(QVTCustomRowNode *node, int step) const
{
    if (!node)
        return nullptr;
    // Row numbers count within one parent. For the first top row with step -1 this gives -1, for
    // which roots() returns null.
    const int row = node->row() + step;
    QVTCustomRowNode *n = node->parent() ? node->parent()->child(row) : m_source->roots(row);
    // Rows of several views can share a parent; a neighbour from another view is refused because
    // its order numbers belong to a different set.
    return n && n->viewIndex() == node->viewIndex() ? n : nullptr;
}

bool QVTMoveAction::canExecute() const
{
    QVTCustomRowNode *n = currentNode();
    return n && neighbour(n, m_step) && n->record().fieldByName(m_orderField);
}

bool QVTMoveAction::execute()
{
    if (!m_source)
        return false;
    // Must precede the lookups: a rebuild after them would leave node and other pointing at
    // replaced rows.
    m_source->ensureFresh();
    QVTCustomRowNode *node = currentNode();
    QVTCustomRowNode *other = neighbour(node, m_step);
    if (!node || !other || !node->record().fieldByName(m_orderField))
        return false;
    QVTRecord a = node->record(), b = other->record();
    const QVTView view = node->viewNode()->view();
    try {
        // With three siblings all at 0 and the second moving up, numbering gives 1, 2, 3; the
        // exchange below then turns the second into 1 and the first into 2.
        if (a.asInt64(m_orderField) == b.asInt64(m_orderField)) {
            // Equal numbers cannot be exchanged: number the siblings first.
            const auto &sibs = node->parent() ? node->parent()->children() : std::vector<QVTCustomRowNode *>();
            std::vector<QVTRecord> rows;
            if (node->parent()) {
                for (QVTCustomRowNode *s : sibs)
                    if (s->viewIndex() == node->viewIndex())
                        rows.push_back(s->record());
            } else {
                for (int i = 0; i < m_source->rootCount(); ++i)
                    if (m_source->roots(i)->viewIndex() == node->viewIndex())
                        rows.push_back(m_source->roots(i)->record());
            }
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].setAsInt64(m_orderField, qint64(i) + 1);
        }
        // Read only after the possible renumbering, and both before either write, so neither value
        // is lost in the exchange.
        const qint64 va = a.asInt64(m_orderField), vb = b.asInt64(m_orderField);
        a.setAsInt64(m_orderField, vb);
        b.setAsInt64(m_orderField, va);
        // An unsorted view shows table order; show the new numbering.
        if (view && view.sortExpr().trimmed().isEmpty())
            QVTView(view).sort(m_orderField);
    } catch (const KRVException &e) {
        qWarning().noquote() << "Moving the row failed:" << e.message();
        return false;
    }
    m_source->refresh();
    updateEnabled();
    return true;
}

bool QVTDeleteAction::canExecute() const
{
    return currentNode() != nullptr;
}

bool QVTDeleteAction::execute()
{
    if (!m_source)
        return false;
    m_source->ensureFresh();
    QVTCustomRowNode *node = currentNode();
    if (!node)
        return false;
    // The row to select next is the following sibling, else the preceding one, else the parent;
    // with none of these the current record becomes null.
    QVTCustomRowNode *next = neighbour(node, 1);
    if (!next)
        next = neighbour(node, -1);
    if (!next)
        next = node->parent();
    // Copied before the removal, since the rebuild discards the node it comes from.
    const QVTRecord nextRecord = next ? next->record() : QVTRecord();
    QVTRecord rec = node->record();
    QVTTable table = rec.table();
    try {
        table.remove(rec);
    } catch (const KRVException &e) {
        qWarning().noquote() << "Deleting the row failed:" << e.message();
        return false;
    }
    m_source->refresh();
    // Looked up again because the rebuilt grid may no longer show that record.
    m_source->setCurrentRecord(m_source->findRowNode(nextRecord) ? nextRecord : QVTRecord());
    updateEnabled();
    return true;
}
