#pragma once
#include <vgx/CBox3.h>
#include <vgx/CRefPtr.h>

#include <QHash>
#include <QObject>

class EdoNode;

// Elements selected in a viewer, by element id. Selected elements show the
// selection material (translucent blue) as their highlight layer;
// taking them out restores their look.
class SelectionSet : public QObject
{
    Q_OBJECT
public:
    explicit SelectionSet(QObject *parent = nullptr);
    ~SelectionSet() override;

    // False for null and for elements already selected.
    bool AddNode(EdoNode *node, bool notify = true);
    bool RemoveNode(EdoNode *node, bool notify = true);
    bool Contains(quint64 id) const { return m_nodes.contains(id); }
    // notify: emit selectionChanged when something was selected.
    void Clear(bool notify = true);
    QHash<quint64, EdoNode *> GetAllSelectedNodes() const;
    // World box of the selected elements (invalid when none).
    vgx::CBox3f GetSelectNodesBox() const;
    int Count() const { return m_nodes.size(); }

signals:
    void selectionChanged();

private:
    QHash<quint64, vgx::CRefPtr<EdoNode>> m_nodes;
};
