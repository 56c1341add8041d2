#pragma once
// "构件列表": four tool buttons (new group, ungroup, batch rename, sort by
// name) bound to the actions of the element tree view below them.
#include <QMainWindow>

class NodeElementView;
class QToolButton;

class ElementList : public QMainWindow
{
    Q_OBJECT
public:
    explicit ElementList(QWidget *parent = nullptr);
    ~ElementList() override;

    NodeElementView *elementView() const { return treeView; }

private:
    void buildForm();

    QWidget *centralWidget = nullptr;
    QWidget *widget = nullptr;
    QToolButton *m_btnNewGroup = nullptr;
    QToolButton *m_btnDelGroup = nullptr;
    QToolButton *m_btnBatchRename = nullptr;
    QToolButton *m_btnSortByName = nullptr;
    NodeElementView *treeView = nullptr;
};
