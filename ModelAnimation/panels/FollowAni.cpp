/*
 * Edits the current follow action: its name and times go through the shared name/time strip, and
 * its target comes from the selection handed in by setViewer or setSelection. Document events
 * reach onEvent, which calls refresh to refill the fields; the target slots look the current
 * action up again and write to it directly, so the panel itself keeps no action pointer. Without a
 * selection the two target buttons do nothing. followEditingTimes holds back the event refill
 * while a time is being written.
 */
#include "FollowAni.h"

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"
#include "PanelEdits.h"

#include <AniActionFollow.h>
#include <AniActionManager.h>
#include <AniSelectionSet.h>
#include <MessageBoxes.h>
#include <LineEditEx.h>
#include <ModelViewerWidget.h>
#include <NodeElementManager.h>
#include <NumericLineEdits.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int FollowType = 34;

// Set while a time slot writes, so the panel's own refill waits.
bool followEditingTimes = false;

AniActionFollow *currentFollow()
{
    return panelCurrentOfKind<AniActionFollow>(FollowType);
}

// Puts the widgets side by side in a strip 24 pixels high. Each one is reparented to the strip, so
// they may be created without a parent and Qt deletes them with it.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(24);
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *c : widgets) {
        c->setParent(w);
        layout->addWidget(c);
    }
    return w;
}

} // namespace

FollowAni::FollowAni(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FollowAni"));
    setWindowTitle(tr("FollowAni"));
    setWindowFlags(Qt::WindowFlags());
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);

    m_nameTime = new AniNameTimeSubWidget(central, tr("动作名称："), false);
    m_nameTime->setWritesWhileTyping([] { return AniActionManager::instance()->currentAction(); },
                                     [this] { refresh(); }, &followEditingTimes);
    m_name = m_nameTime->nameEdit();
    m_startTime = m_nameTime->startTimeEdit();
    m_endTime = m_nameTime->endTimeEdit();
    m_targetNodeName = new QLineEdit;
    m_targetNodeName->setObjectName(QStringLiteral("m_targetNodeName"));
    m_targetNodeName->setEnabled(false);
    m_setTarget = new QToolButton;
    m_setTarget->setObjectName(QStringLiteral("toolButton_2"));
    m_setTarget->setText(tr("选中构件设置为目标"));
    m_showTargetNode = new QToolButton;
    m_showTargetNode->setObjectName(QStringLiteral("m_showTargetNode"));
    m_showTargetNode->setText(tr("高亮目标"));

    layout->addWidget(m_nameTime);
    layout->addWidget(row(central, {new QLabel(tr("目标名称：")), m_targetNodeName}));
    QWidget *buttons = row(central, {m_setTarget, m_showTargetNode});
    static_cast<QHBoxLayout *>(buttons->layout())->addStretch();
    layout->addWidget(buttons);
    m_treeView = new ActionElementView(central);
    layout->addWidget(m_treeView);
    layout->addStretch();
    setCentralWidget(central);

    connect(m_setTarget, &QToolButton::clicked, this, &FollowAni::slotSelTargetNode);
    connect(m_showTargetNode, &QToolButton::clicked, this, &FollowAni::slotShowTargetNode);
    connect(m_treeView, &ActionElementView::sigAppendRelationNode, this, &FollowAni::sigAppendRelationNode);
    connect(m_treeView, &ActionElementView::sigRemoveRelationNode, this, &FollowAni::sigRemoveRelationNode);

    AniActionManager::instance()->addObserver(this);
}

FollowAni::~FollowAni() = default;

void FollowAni::setOwner(QWidget *owner)
{
    m_owner = owner;
}

void FollowAni::setViewer(ModelViewerWidget *viewer)
{
    if (!viewer) {
        setSelection(nullptr, ZoomToNode());
        return;
    }
    // The lambda keeps the bare viewer pointer, so a viewer about to be destroyed has to be
    // replaced first, for instance with setViewer(nullptr), which empties both the selection and
    // the zoom.
    setSelection(&viewer->selectionSet(), [viewer](vgx::CRefPtr<vgx::CSceneNode> node) { viewer->zoomToNode(node); });
}

void FollowAni::setSelection(AniSelectionSet *selection, ZoomToNode zoom)
{
    m_selection = selection;
    m_zoom = std::move(zoom);
}

void FollowAni::setSourceView(QAbstractItemView *view)
{
    m_treeView->setSourceView(view);
}

void FollowAni::onEvent(AniEvent code, AniAction *p)
{
    if (!followEditingTimes && panelEventConcerns(code, p, FollowType))
        refresh();
}

void FollowAni::refresh()
{
    AniActionFollow *a = currentFollow();
    // With another kind of action current the panel keeps what it last showed.
    if (!a)
        return;
    m_nameTime->showNameAndTimes(a);
    m_treeView->setAniAction(a);
    m_treeView->expandAll();
    // A negative id means no target: the name field is emptied and the highlight button is
    // disabled. Id 0 is a valid target.
    const int target = a->targetNodeId();
    m_showTargetNode->setEnabled(target >= 0);
    if (target < 0)
        m_targetNodeName->clear();
    else
        m_targetNodeName->setText(QuillonModule::NodeElementManager::instance()->elementName(UINT64(target)));
}

void FollowAni::slotNameFocusOut()
{
    m_nameTime->SlotNameFocusOut();
}

void FollowAni::slotSelTargetNode()
{
    AniActionFollow *a = currentFollow();
    if (!a || !m_selection)
        return;
    const auto &selected = m_selection->selectedNodeHash();
    if (selected.isEmpty()) {
        showInformation(tr("请先选择构件!"), nullptr);
        return;
    }
    if (selected.size() > 1) {
        showInformation(tr("只能选择一个构件!"), nullptr);
        return;
    }
    const qint64 id = qint64(selected.constBegin().key());
    // The selection's keys are wider than the int the action stores. An id of 2147483648 is one
    // above INT32_MAX and is dropped without a message, where the cast to int would change it.
    if (id < 0 || id > INT32_MAX)
        return;
    // An element that belongs to the action can't also be its target, so the related nodes are
    // searched before anything is written.
    for (const AniNodePtr &node : a->relatedNodes()) {
        if (node && aniObjectId(node.get()) == uint32_t(id)) {
            showInformation(tr("所选构件不能在此动作中!"), nullptr);
            return;
        }
    }
    a->setTargetNodeId(int(id));
    m_showTargetNode->setEnabled(true);
    m_targetNodeName->setText(QuillonModule::NodeElementManager::instance()->elementName(UINT64(id)));
}

// Replaces the user's selection with the target element. A hidden or unknown node leaves the
// selection empty, yet the zoom function is still called, so one set through setSelection has to
// accept a null pointer.
void FollowAni::slotShowTargetNode()
{
    AniActionFollow *a = currentFollow();
    if (!a || a->targetNodeId() < 0 || !m_selection)
        return;
    m_selection->clear();
    vgx::CRefPtr<vgx::CSceneNode> node(AniActionManager::instance()->nodeById(uint32_t(a->targetNodeId())));
    if (node && node->IsEffectivelyVisible())
        m_selection->addNodes({node});
    if (m_zoom)
        m_zoom(node);
}
