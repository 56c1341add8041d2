#pragma once
// The element list of the explosion dialog; the explosion takes one stage
// per top-level group from groups().
#include <AniAction.h>

#include <QList>
#include <QPair>
#include <QTreeView>

class ExplodeActionElementModel;

class ExplodeActionElementView : public QTreeView
{
    Q_OBJECT
public:
    explicit ExplodeActionElementView(QWidget *parent = nullptr);
    ~ExplodeActionElementView() override;

    void setNodes(const AniNodeList &nodes);
    // (top-level row's text, the nodes of its direct children), for each
    // top-level row that has any, in row order.
    QList<QPair<QString, AniNodeList>> groups() const;
    ExplodeActionElementModel *elementModel() const { return m_model; }

private:
    ExplodeActionElementModel *m_model = nullptr;
};
