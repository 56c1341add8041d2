/*
 * Lists the key frames of a camera action and lets the user jump to one or delete several.
 * setAniAction fills the list and stores each key frame's time in its item, and the other methods
 * work from that stored time rather than from the row or label. A jump is announced by a signal,
 * while a deletion goes straight to the manager's current action.
 */
#include "CameraActionEdit.h"

#include "AniNameTimeSubWidget.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

CameraActionEdit::CameraActionEdit(QWidget *parent)
    : QMainWindow(parent), AnimationEditBasic(AniKindCamera)
{
    setWindowTitle(QStringLiteral("相机动画"));
    resize(218, 288);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    content->setMinimumSize(150, 280);
    auto *lay = new QVBoxLayout(content);
    m_nameTimeWidget = new AniNameTimeSubWidget(content);
    m_nameTimeWidget->setObjectName(QStringLiteral("name_time"));
    lay->addWidget(m_nameTimeWidget);

    auto *listBox = new QWidget(content);
    auto *listLay = new QVBoxLayout(listBox);
    listLay->setSpacing(3);
    listLay->setContentsMargins(0, 3, 0, 0);
    m_lwCameraPos = new QListWidget(listBox);
    m_lwCameraPos->setObjectName(QStringLiteral("m_lwCameraPos"));
    m_lwCameraPos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lwCameraPos->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lwCameraPos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLay->addWidget(m_lwCameraPos);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnDelCameraPos = new QPushButton(QStringLiteral("删除"), listBox);
    m_btnDelCameraPos->setObjectName(QStringLiteral("m_btnDelCameraPos"));
    m_btnDelCameraPos->setEnabled(false);
    buttons->addWidget(m_btnDelCameraPos);
    listLay->addLayout(buttons);
    lay->addWidget(listBox);
    scroll->setWidget(content);
    setCentralWidget(scroll);

    // The second argument is null: this panel passes just the name and time widget to the base
    // class.
    setSubWidgets(m_nameTimeWidget, nullptr);
    // The camera's name and times are shown, not edited, here.
    m_nameTimeWidget->setEnabled(false);

    connect(m_lwCameraPos, &QListWidget::currentItemChanged, this, &CameraActionEdit::CurrentCameraPosChanged);
    connect(m_lwCameraPos, &QListWidget::itemSelectionChanged, this, &CameraActionEdit::SelectedCameraPosChanged);
    connect(m_btnDelCameraPos, &QPushButton::clicked, this, &CameraActionEdit::DeleteCameraPosClicked);
}

CameraActionEdit::~CameraActionEdit() = default;

// Rebuilds the list for the given action. With null or an action of another kind the list stays
// empty.
void CameraActionEdit::setAniAction(AniAction *action)
{
    m_lwCameraPos->clear();
    AnimationEditBasic::setAniAction(action);
    if (!action || action->aniType() != AniKindCamera)
        return;
    int i = 0;
    for (const auto &entry : action->keyFrames()) {
        // Labels count from 0 in the order of the map, so they shift when an earlier position
        // goes; the time in TimeRole is what identifies the entry.
        auto *item = new QListWidgetItem(QStringLiteral("视角") + QString::number(i++), m_lwCameraPos);
        item->setData(TimeRole, QVariant::fromValue(uint(entry.first)));
    }
    // The new items are unselected, so this disables the delete button.
    SelectedCameraPosChanged();
}

void CameraActionEdit::CurrentCameraPosChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    Q_UNUSED(previous);
    // The current item is null when the list loses it, as on clearing; no jump is sent then.
    if (!current)
        return;
    bool ok = false;
    const uint t = current->data(TimeRole).toUInt(&ok);
    if (ok)
        emit sigSetKeyFrameIndicator(size_t(t));
}

void CameraActionEdit::SelectedCameraPosChanged()
{
    m_btnDelCameraPos->setEnabled(!m_lwCameraPos->selectedItems().isEmpty());
}

void CameraActionEdit::DeleteCameraPosClicked()
{
    AniAction *action = AniActionManager::instance()->currentAction();
    if (!action || action->aniType() != AniKindCamera)
        return;
    // Works on a copy, so the action sees the finished result. With keys at 0, 500 and 1000 and
    // the entry for 500 selected, the copy shrinks from 3 to 2 and is stored.
    KeyFrameMap keys = action->keyFrames();
    const size_t before = keys.size();
    for (QListWidgetItem *item : m_lwCameraPos->selectedItems()) {
        bool ok = false;
        const uint t = item->data(TimeRole).toUInt(&ok);
        if (ok)
            keys.erase(uint32_t(t));
    }
    // All positions at once: one undo step.
    if (keys.size() < before)
        action->setKeyFrames(keys);
}
