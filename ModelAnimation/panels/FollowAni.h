#pragma once

#include <AniObserver.h>

#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QMainWindow>

#include <functional>

class ActionElementView;
class AniNameTimeSubWidget;
class AniSelectionSet;
class DoubleValidatorLineEdit;
class LineEditEx;
class ModelViewerWidget;
class QAbstractItemView;
class QLineEdit;
class QToolButton;

// Property panel of a follow action: name, time span, and the target
// element the related elements follow, taken from the 3D view's selection.
class FollowAni : public QMainWindow, public AniObserver
{
    Q_OBJECT
public:
    explicit FollowAni(QWidget *parent = nullptr);
    ~FollowAni() override;

    using ZoomToNode = std::function<void(vgx::CRefPtr<vgx::CSceneNode>)>;

    // The workspace page; messages are shown over it.
    void setOwner(QWidget *owner);
    // The viewer whose selection gives the target and that zooms to it.
    void setViewer(ModelViewerWidget *viewer);
    // The same without a viewer widget (the selection and a zoom).
    void setSelection(AniSelectionSet *selection, ZoomToNode zoom);
    void setSourceView(QAbstractItemView *view);
    void refresh();
    void onEvent(AniEvent code, AniAction *action) override;

    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }
    QLineEdit *targetNameEdit() const { return m_targetNodeName; }
    QToolButton *setTargetButton() const { return m_setTarget; }
    QToolButton *showTargetButton() const { return m_showTargetNode; }
    ActionElementView *elementView() const { return m_treeView; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void slotNameFocusOut();
    void slotSelTargetNode();
    void slotShowTargetNode();

private:
    AniNameTimeSubWidget *m_nameTime = nullptr;
    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    QLineEdit *m_targetNodeName = nullptr;
    QToolButton *m_setTarget = nullptr;
    QToolButton *m_showTargetNode = nullptr;
    ActionElementView *m_treeView = nullptr;
    QWidget *m_owner = nullptr;
    AniSelectionSet *m_selection = nullptr;
    ZoomToNode m_zoom;
};
