#pragma once

#include <QWidget>

#include <QSet>

class AniAction;
class QAbstractItemModel;
class QAbstractItemView;
class QItemSelection;
class QPushButton;
class QToolButton;
class QTreeView;

namespace QuillonModule {
class AnimationFilterModel;
}

// The collapsible list "动画相关构件列表" of the elements the shown action
// animates, mirroring the selection of the workspace's element tree both
// ways. The add and remove buttons only signal; the workspace does the
// relating.
class ActionElementView : public QWidget
{
    Q_OBJECT
public:
    explicit ActionElementView(QWidget *parent = nullptr);
    ~ActionElementView() override;

    void setSourceView(QAbstractItemView *view);
    void setAniAction(AniAction *action);
    void expandAll();

    QTreeView *treeView() const { return m_tree; }
    QToolButton *headerButton() const { return m_header; }
    QPushButton *appendButton() const { return m_btnAppend; }
    QPushButton *removeButton() const { return m_btnRemove; }
    QuillonModule::AnimationFilterModel *filterModel() const { return m_filter; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void SlotSourceSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void SlotUpdateRelationNode(const QSet<quint64> &movedID);
    void SlotSourceModelReset();
    void slotWidgetVisibleChanged();

private:
    void connectSource();
    void disconnectSource();

    QToolButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_btnAppend = nullptr;
    QPushButton *m_btnRemove = nullptr;
    QTreeView *m_tree = nullptr;
    QAbstractItemView *m_source = nullptr;
    QuillonModule::AnimationFilterModel *m_filter = nullptr;
    // Cleared while the list is made to mirror the source, so the list
    // does not write that selection back.
    bool m_sync = true;
};
