#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QHash>
#include <QObject>
#include <QVector>

#include <cstdint>

using CSceneNodePtr = vgx::CRefPtr<vgx::CSceneNode>;

// The selected model elements of the animation view and the element under
// the cursor. Selected elements show a translucent blue look, the hover
// element an orange one; taking them out gives them their own look back
// (the state sets the document recorded before the first highlight).
//
// Elements are keyed by their object id (the id of the node's tag), the
// same id the document and the element tree use: selectedIds, addIds and
// removeIds hand selections to and from views that know ids only.
// sigSelectChanged is emitted once per change of the selection (never for
// hover changes).
class AniSelectionSet : public QObject
{
    Q_OBJECT
public:
    explicit AniSelectionSet(QObject *parent = nullptr);
    // Releases the nodes without restoring their looks.
    ~AniSelectionSet() override;

    void addNode(CSceneNodePtr node, bool emitSignal = true);
    void addNodes(QVector<CSceneNodePtr> nodes);
    // emitAndApply: emit sigSelectChanged and re-apply the document at its
    // time (running colour and fade actions put their looks back).
    void removeNode(CSceneNodePtr node, bool emitAndApply = true);
    void removeNodes(QVector<CSceneNodePtr> nodes);
    void setHoverNode(CSceneNodePtr node);
    vgx::CSceneNode *hoverNode() const { return m_hover.get(); }

    int count() const { return m_selection.size(); }
    bool contains(quint64 objectId) const { return m_selection.contains(objectId); }
    QHash<quint64, CSceneNodePtr> &selectedNodeHash() { return m_selection; }
    QVector<CSceneNodePtr> selectedNodes() const;

    // By object id, through the document's node map; ids without a node
    // drop out.
    QVector<quint64> selectedIds() const;

public slots:
    void clear();
    void addIds(const QVector<quint64> &ids);
    void removeIds(const QVector<quint64> &ids);

signals:
    void sigSelectChanged();

private:
    void restoreLook(vgx::CSceneNode *node);

    QHash<quint64, CSceneNodePtr> m_selection;
    CSceneNodePtr m_hover;
};
