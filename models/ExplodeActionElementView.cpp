/*
 * Shows the chosen elements as a tree whose rows can be dragged, and reads the arrangement back as
 * stages. setNodes() fills the model, and groups() walks it as it stands at the time of the call,
 * so the stages follow the order left by the user's drags.
 */
#include "ExplodeActionElementView.h"

#include "ExplodeActionElementModel.h"
#include "NodeElementStandardItem.h"

ExplodeActionElementView::ExplodeActionElementView(QWidget *parent)
    : QTreeView(parent), m_model(new ExplodeActionElementModel(this))
{
    setModel(m_model);
    setDragDropMode(QAbstractItemView::InternalMove);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

ExplodeActionElementView::~ExplodeActionElementView() = default;

void ExplodeActionElementView::setNodes(const AniNodeList &nodes)
{
    m_model->setNodes(nodes);
    // Refilling the model discards the expansion state, so it is restored after every fill.
    expandAll();
}

QList<QPair<QString, AniNodeList>> ExplodeActionElementView::groups() const
{
    QList<QPair<QString, AniNodeList>> stages;
    auto *m = qobject_cast<ExplodeActionElementModel *>(model());
    if (!m)
        return stages;
    const std::map<quint64, AniNodePtr> &nodes = m->nodeMap();
    for (int row = 0; row < m->rowCount(); ++row) {
        QStandardItem *top = m->item(row);
        AniNodeList taken;
        for (int child = 0; child < top->rowCount(); ++child) {
            // The child's own id is looked up and its descendants are not visited; an id outside
            // the map is passed over.
            const auto it = nodes.find(QuillonModule::nodeElementItemId(top->child(child)));
            if (it != nodes.end())
                taken.push_back(it->second);
        }
        if (!taken.empty())
            stages.append(qMakePair(top->data(Qt::DisplayRole).toString(), taken));
    }
    return stages;
}
