/*
 * Edits the stored combined actions in a dialog with three columns: the list, the action tree with
 * its key frames, and the property page of the current sub-action. The sub-actions live in a
 * second AniActionManager that is selected while the dialog edits; choosing another list item
 * first encodes that document into the item left and then loads the new item's text. Saving writes
 * the table from the difference between m_listed and the list. A preview switches to the primary
 * document and hands copies to the host; stopPreview takes them out and switches back.
 */
#include "UserAnimationMain.h"

#include "AnimationNameLineEdit.h"
#include "UserAnimationList.h"
#include "KeyFrameEdit.h"
#include "KeyFrameTreeView.h"
#include <MessageBoxes.h>

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <ClipActionEdit.h>
#include <ColorGradationEdit.h>
#include <FadeInFadeOutEdit.h>
#include <GeometryHelpers.h>
#include <IdHelpers.h>
#include <JitterEdit.h>
#include <MirelProject.h>
#include <PositionEdit.h>
#include <PositionEditState.h>
#include <TextureAni.h>
#include <TransformMath.h>
#include <TwinkleEdit.h>


#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <utility>

namespace {

const char *const kTitle = "组合动画";

// One entry of the menu that adds sub-actions: a UTF-8 label, an icon file below the animation
// resource folder, and the kind that SlotAddAniAction later reads from the menu action's data.
struct SubActionKind
{
    const char *text;
    const char *icon;
    int aniType;
};

const SubActionKind kSubActionKinds[] = {
    {"位置", "position_action.png", AniKindPosition}, {"移动", "translation_action.png", AniKindMove},
    {"旋转", "rotation_action.png", AniKindRotate},   {"缩放", "scaling_action.png", AniKindScale},
    {"生长", "build_action.png", AniKindGrow},        {"抖动", "Jitter_action.png", AniKindJitter},
    {"路径", "path_action.png", AniKindPath},         {"颜色", "color_action.png", AniKindColor},
    {"淡入", "fade_in_action.png", AniKindFadeIn},    {"淡出", "fade_out_action.png", AniKindFadeOut},
    {"闪烁", "twinkle_action.png", AniKindTwinkle},   {"流体", "textureAni.png", AniKindTexture},
};

// A new group named after the combined action, then copies of the
// document's top-level actions.
QList<AniAction *> groupWithCopies(AniActionManager *doc, const QString &name)
{
    // The group goes first because SlotPreview takes it with first(). The copies do not depend on
    // the document, which may be cleared or destroyed afterwards, and belong to the caller.
    QList<AniAction *> out;
    auto *group = new AniAction(AniKindPlain);
    group->setGroup(true);
    group->setName(name);
    out.append(group);
    for (AniAction *a : doc->childActions(0))
        out.append(a->clone());
    return out;
}

} // namespace

UserAnimationHost::~UserAnimationHost() = default;

UserAnimationMain::UserAnimationMain(UserAnimationHost *host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_host(host)
{
    // Read before the switch: afterwards instance() is the private document, and a preview has to
    // start at the open document's time.
    m_startTime = AniActionManager::instance()->currentTime();
    // Selected before buildForm, because the key-frame editor and the panels attach to the
    // instance selected while they are built.
    AniActionManager::selectInstance(true);
    m_private = AniActionManager::instance();
    buildForm();
    m_lvAnimation->setItemDelegateForColumn(0, new AnimationNameLineEdit(m_lvAnimation));
    m_btnPreview->setText(QString::fromUtf8("预览"));
    QTimer::singleShot(0, this, &UserAnimationMain::SlotUpdateUI);
}

UserAnimationMain::~UserAnimationMain()
{
    // A dialog destroyed in mid-preview may still have its group in the open document. setChecked
    // does not emit clicked, so SlotPreview is not called and the preview is ended by hand.
    if (m_btnPreview->isChecked()) {
        m_btnPreview->setChecked(false);
        stopPreview();
        if (m_host)
            m_host->togglePlayback();
    }
    // Nothing of the form may hear from the private document once it goes.
    m_private->clearObservers();
    QObject::disconnect(m_keyFrameEdit, nullptr, this, nullptr);
    QObject::disconnect(m_positionEdit, nullptr, this, nullptr);
    // The editors hang on the private document, so the splitter with its three columns is deleted
    // here, before destroyInstance, and not left to QWidget's child cleanup, which would come
    // after it.
    delete m_columnSplitter;
    m_columnSplitter = nullptr;
    m_keyFrameEdit = nullptr;
    m_tree = nullptr;
    AniActionManager::selectInstance(false);
    AniActionManager::destroyInstance();
}

// Builds the columns first and connects them last, since the connections need the panels made by
// buildPanels. What needs a current list item starts disabled; SlotCurAnimationChanged enables it.
void UserAnimationMain::buildForm()
{
    setWindowTitle(QString::fromUtf8("组合动作"));
    resize(1159, 692);
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(11, 4, 11, 4);
    m_columnSplitter = new QSplitter(Qt::Horizontal, this);
    m_columnSplitter->setObjectName(QStringLiteral("column_splitter"));
    m_columnSplitter->setHandleWidth(3);
    m_columnSplitter->setChildrenCollapsible(false);
    m_columnSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: rgb(156, 156, 156); }"));
    outer->addWidget(m_columnSplitter);

    auto *animationColumn = new QWidget(m_columnSplitter);
    animationColumn->setObjectName(QStringLiteral("animation_column"));
    auto *col1 = new QVBoxLayout(animationColumn);
    auto *bar1 = new QHBoxLayout;
    m_btnAnimationNew = new QPushButton(QString::fromUtf8("新建"), animationColumn);
    m_btnAnimationDel = new QPushButton(QString::fromUtf8("删除"), animationColumn);
    m_btnAnimationRename = new QPushButton(QString::fromUtf8("重命名"), animationColumn);
    m_btnAnimationDel->setEnabled(false);
    m_btnAnimationRename->setEnabled(false);
    bar1->addWidget(m_btnAnimationNew);
    bar1->addWidget(m_btnAnimationDel);
    bar1->addWidget(m_btnAnimationRename);
    col1->addLayout(bar1);
    auto *line = new QFrame(animationColumn);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    col1->addWidget(line);
    m_lvAnimation = new QListWidget(animationColumn);
    m_lvAnimation->setObjectName(QStringLiteral("m_lvAnimation"));
    m_lvAnimation->setFrameShape(QFrame::Box);
    m_lvAnimation->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                   | QAbstractItemView::EditKeyPressed);
    m_lvAnimation->setSelectionBehavior(QAbstractItemView::SelectRows);
    col1->addWidget(m_lvAnimation);

    m_actionColumn = new QWidget(m_columnSplitter);
    m_actionColumn->setObjectName(QStringLiteral("action_column"));
    auto *col2 = new QVBoxLayout(m_actionColumn);
    auto *bar2 = new QHBoxLayout;
    m_btnActionNew = new QToolButton(m_actionColumn);
    m_btnActionNew->setObjectName(QStringLiteral("m_btnActionNew"));
    m_btnActionNew->setText(QString::fromUtf8("添加子动作"));
    m_btnActionNew->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_btnActionNew->setPopupMode(QToolButton::InstantPopup);
    m_btnActionNew->setEnabled(false);
    auto *menu = new QMenu(m_btnActionNew);
    for (const SubActionKind &kind : kSubActionKinds) {
        auto *a = new QAction(QIcon(QStringLiteral(":/Animation/Res/Pic/Animation/") + QLatin1String(kind.icon)),
                              QString::fromUtf8(kind.text), m_btnActionNew);
        a->setData(kind.aniType);
        menu->addAction(a);
    }
    m_btnActionNew->setMenu(menu);
    m_btnActionDel = new QPushButton(QString::fromUtf8("删除子动作"), m_actionColumn);
    m_btnActionDel->setEnabled(false);
    bar2->addWidget(m_btnActionNew);
    bar2->addWidget(m_btnActionDel);
    bar2->addStretch();
    col2->addLayout(bar2);
    // The action editor of the private document (selected by now): its
    // own tool strips hidden, and it does not follow the play clock.
    m_keyFrameEdit = new KeyFrameEdit(m_actionColumn);
    m_keyFrameEdit->setObjectName(QStringLiteral("m_keyFrameEdit"));
    m_keyFrameEdit->setOwner(parentWidget());
    for (const char *strip : {"m_toolWidget_Left", "m_toolWidget_Right"})
        if (QWidget *w = m_keyFrameEdit->findChild<QWidget *>(QLatin1String(strip)))
            w->hide();
    QObject::disconnect(&AniDriver::instance(), nullptr, m_keyFrameEdit, nullptr);
    m_tree = m_keyFrameEdit->tree();
    col2->addWidget(m_keyFrameEdit, 1);
    // The button stands in for the tree's first context action: it copies its text, follows its
    // enabled state through changed and triggers it on a click, so the tree alone decides when it
    // may run.
    if (!m_tree->contextActions().isEmpty()) {
        QAction *remove = m_tree->contextActions().first();
        m_btnActionDel->setText(remove->text());
        m_btnActionDel->setEnabled(remove->isEnabled());
        connect(remove, &QAction::changed, m_btnActionDel, [this, remove] {
            m_btnActionDel->setEnabled(remove->isEnabled());
        });
        connect(m_btnActionDel, &QPushButton::clicked, remove, &QAction::trigger);
    }

    buildPanels();

    auto *bottom = new QHBoxLayout;
    m_bottomLeftSpacer = new QWidget(this);
    m_bottomLeftSpacer->setObjectName(QStringLiteral("bottom_left_spacer"));
    bottom->addWidget(m_bottomLeftSpacer, 1);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    auto *barLayout = new QHBoxLayout(bar);
    m_btnPreview = new QPushButton(QString::fromUtf8("预览/停止预览"), bar);
    m_btnPreview->setObjectName(QStringLiteral("m_btnPreview"));
    m_btnPreview->setCheckable(true);
    m_btnPreview->setEnabled(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, bar);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    barLayout->addWidget(m_btnPreview);
    barLayout->addWidget(buttons);
    bottom->addWidget(bar);
    outer->addLayout(bottom);

    connect(buttons, &QDialogButtonBox::accepted, this, &UserAnimationMain::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &UserAnimationMain::reject);
    connect(m_btnActionNew, &QToolButton::triggered, this, &UserAnimationMain::SlotAddAniAction);
    connect(m_btnAnimationNew, &QPushButton::clicked, this, &UserAnimationMain::SlotAddAnimation);
    connect(m_btnAnimationDel, &QPushButton::clicked, this, &UserAnimationMain::SlotDelAnimation);
    connect(m_btnAnimationRename, &QPushButton::clicked, this, &UserAnimationMain::SlotRenameAnimation);
    connect(m_lvAnimation, &QListWidget::currentItemChanged, this, &UserAnimationMain::SlotCurAnimationChanged);
    // Bound to clicked and not toggled: the setChecked(false) calls in SlotPreview and the
    // destructor must not start the slot again.
    connect(m_btnPreview, &QPushButton::clicked, this, &UserAnimationMain::SlotPreview);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigUpdateAniActionUI, this, &UserAnimationMain::slotUpdateAniActionUI);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigStopEditCommand, this, &UserAnimationMain::SlotStopEditCommand);
    connect(m_positionEdit, &PositionEdit::sigSetKeyFrameIndicator, m_keyFrameEdit, &KeyFrameEdit::setKeyFrameIndicator);
    connect(m_positionEdit, &PositionEdit::sigPosEditCmdRotate, this, &UserAnimationMain::slotPosEditCmdRotate);
    connect(m_positionEdit, &PositionEdit::sigPosEditCmdTranslate, this, &UserAnimationMain::slotPosEditCmdTranslate);
}

// The property panels of the sub-action kinds, built on the private
// document (selected by now). Sub-actions have no elements: the panels'
// element lists stay hidden.
void UserAnimationMain::buildPanels()
{
    m_animationProp = new QStackedWidget(m_columnSplitter);
    m_animationProp->setObjectName(QStringLiteral("m_animationProp"));
    m_cameraEdit = new QWidget;
    m_positionEdit = new PositionEdit;
    m_fadeInEdit = new FadeInEdit;
    m_fadeOutEdit = new FadeOutEdit;
    m_colorEdit = new ColorGradationEdit;
    m_twinkleEdit = new TwinkleEdit;
    m_jitterEdit = new JitterEdit;
    m_clipEdit = new ClipActionEdit;
    m_textureEdit = new TextureAni;
    const std::pair<QWidget *, const char *> pages[] = {
        {m_cameraEdit, "m_cameraEdit"},   {m_positionEdit, "m_positionEdit"}, {m_fadeInEdit, "m_fadeInEdit"},
        {m_fadeOutEdit, "m_fadeOutEdit"}, {m_colorEdit, "m_colorEdit"},       {m_twinkleEdit, "m_twinkleEdit"},
        {m_jitterEdit, "m_jitterEdit"},   {m_clipEdit, "m_clipEdit"},         {m_textureEdit, "m_textureEdit"},
    };
    for (const auto &page : pages) {
        // With plain widget flags a panel is embedded as a page even if its class sets window
        // flags of its own.
        page.first->setWindowFlags(Qt::Widget);
        page.first->setObjectName(QLatin1String(page.second));
        m_animationProp->addWidget(page.first);
    }
    m_animationProp->setCurrentWidget(m_fadeInEdit);

    m_positionEdit->setElementListVisible(false);
    for (AnimationEditBasic *panel : {static_cast<AnimationEditBasic *>(m_fadeInEdit),
                                      static_cast<AnimationEditBasic *>(m_fadeOutEdit),
                                      static_cast<AnimationEditBasic *>(m_colorEdit),
                                      static_cast<AnimationEditBasic *>(m_twinkleEdit),
                                      static_cast<AnimationEditBasic *>(m_jitterEdit),
                                      static_cast<AnimationEditBasic *>(m_clipEdit)}) {
        panel->setElementViewVisible(false);
        panel->setOwner(static_cast<QWidget *>(this));
    }
    m_textureEdit->setElementViewVisible(false);
}

// Null means the kind has no panel of this family: the transform kinds, the texture kind and the
// plain kind are handled by slotUpdateAniActionUI itself.
AnimationEditBasic *UserAnimationMain::kindPanel(int aniType) const
{
    switch (aniType) {
    case AniKindFadeIn: return m_fadeInEdit;
    case AniKindFadeOut: return m_fadeOutEdit;
    case AniKindColor: return m_colorEdit;
    case AniKindTwinkle: return m_twinkleEdit;
    case AniKindJitter: return m_jitterEdit;
    case AniKindGrow: return m_clipEdit;
    default: return nullptr;
    }
}

// --- records ---------------------------------------------------------------

QList<QVTRecord> UserAnimationMain::combinedActionRecords()
{
    return userAnimationRecords(userAnimationTable(), UserAnimationCombined);
}

// Reads one stored combined action into the second manager instance and returns a named group
// followed by copies of its actions. The list is empty when there is no table, no such record,
// another record type or unreadable text. In each case the second instance is destroyed and the
// primary one selected at the end, so a dialog still editing in it would lose its document.
QList<AniAction *> UserAnimationMain::loadCombinedAction(quint64 id)
{
    QList<AniAction *> out;
    AniActionManager::selectInstance(true);
    AniActionManager *doc = AniActionManager::instance();
    const QVTTable table = userAnimationTable();
    const QVTRecord record = table.isNull() ? QVTRecord() : table.findByID64(id);
    if (!record.isNull() && record.asInteger(QStringLiteral("user_animation_type")) == UserAnimationCombined
        && doc->loadStoredText(record.asString(QStringLiteral("animation"))))
        out = groupWithCopies(doc, record.asString(QStringLiteral("name")));
    AniActionManager::selectInstance(false);
    AniActionManager::destroyInstance();
    return out;
}

// --- list ------------------------------------------------------------------

void UserAnimationMain::SlotUpdateUI()
{
    const int w = width();
    // Shares of 1:3:1: a width of 1159 gives 231, 695 and 231, and the stretch factors keep the
    // proportion when the dialog is resized.
    m_columnSplitter->setSizes({w / 5, 3 * w / 5, w / 5});
    m_columnSplitter->setStretchFactor(0, 1);
    m_columnSplitter->setStretchFactor(1, 3);
    m_columnSplitter->setStretchFactor(2, 1);
    if (m_keyFrameEdit)
        if (auto *editorSplitter = m_keyFrameEdit->findChild<QSplitter *>(QStringLiteral("splitter")))
            editorSplitter->setSizes({328, m_actionColumn->width() - 328});
    // Without the block, clearing and filling the list could change the current item, and
    // SlotCurAnimationChanged would then encode the document into an item being replaced.
    QSignalBlocker block(m_lvAnimation);
    m_lvAnimation->clear();
    // Kept as the state of the table against which save computes its plan.
    m_listed = combinedActionRecords();
    for (const QVTRecord &record : m_listed) {
        const UserAnimationItem entry = userAnimationItem(record);
        QListWidgetItem *item = appendUserAnimationItem(m_lvAnimation, entry);
        if (entry.protectedRecord)
            item->setData(ProtectedRole, true);
    }
    m_lvAnimation->setCurrentItem(nullptr);
    m_sizeBeforePreview = size();
}

void UserAnimationMain::SlotAddAnimation()
{
    const QVTTable table = userAnimationTable();
    // The record is asked for its id alone; name and text reach the table through save. Making the
    // new item current runs SlotCurAnimationChanged, which stores the item left and starts with an
    // empty document.
    const quint64 id = table.isNull() ? GlobalUtils::newId64() : table.newRecord().id64();
    appendNewUserAnimationItem(m_lvAnimation, QString::fromUtf8("新组合动作"), id);
}

void UserAnimationMain::SlotDelAnimation()
{
    // The removal blocks the list's signals, so the slot is called here with the item the list now
    // has as current, or null after the last one. Passing no previous item keeps the document from
    // being stored into a deleted item.
    if (removeCurrentUserAnimationItem(m_lvAnimation))
        SlotCurAnimationChanged(m_lvAnimation->currentItem(), nullptr);
}

void UserAnimationMain::SlotRenameAnimation()
{
    editCurrentUserAnimationItem(m_lvAnimation);
}

void UserAnimationMain::SlotCurAnimationChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    // Has to come before the clear below: the document still holds the edits of the item being
    // left.
    if (previous)
        storeDocument(previous);
    const bool enterprise = MirelProject::instance()->isEnterpriseMode();
    // Protected records can be deleted only outside enterprise mode; renaming, adding and
    // previewing ask just for a current item.
    m_btnAnimationDel->setEnabled(current && !(enterprise && current->data(ProtectedRole).toBool()));
    m_btnAnimationRename->setEnabled(current != nullptr);
    m_btnActionNew->setEnabled(current != nullptr);
    m_btnPreview->setEnabled(current != nullptr);
    m_private->clear();
    if (m_keyFrameEdit)
        m_keyFrameEdit->clear();
    // Empty text, as of a new item, is no error and leaves an empty document. Other text that
    // fails to load marks the item, and storeDocument then keeps that text until the user changes
    // something.
    if (current) {
        const QString text = current->data(StoredTextRole).toString();
        if (m_private->loadStoredText(text)) {
            current->setData(UnreadableRole, QVariant());
        } else if (!text.isEmpty()) {
            current->setData(UnreadableRole, true);
            qWarning("combined action %llu: stored text unreadable, kept as it is",
                     current->data(IdRole).toULongLong());
        }
    }
    // Loading must not look like an edit: undo cannot reach back into the previous item's
    // document, and isModified, which storeDocument asks for an unreadable item, tells of later
    // edits alone.
    m_private->clearUndoStack();
    m_private->clearRedoStack();
    m_private->setModified(false);
}

// Encodes the private document into the item's stored-text role and tells whether that text
// changed. The table is not touched; the item's data is what listItems later hands to the save
// plan.
bool UserAnimationMain::storeDocument(QListWidgetItem *item)
{
    // An unreadable text is only replaced once the user edited the empty
    // document standing in for it.
    if (item->data(UnreadableRole).toBool() && !m_private->isModified())
        return false;
    bool tooLarge = false;
    const QString text = m_private->encodedDocument(&tooLarge);
    if (tooLarge) {
        // The stored text stays as it was.
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8("组合动作数据过大，无法保存。"));
        return false;
    }
    if (text == item->data(StoredTextRole).toString())
        return false;
    item->setData(StoredTextRole, text);
    item->setData(UnreadableRole, QVariant());
    return true;
}

QList<UserAnimationItem> UserAnimationMain::listItems() const
{
    QList<UserAnimationItem> items;
    for (int i = 0; i < m_lvAnimation->count(); ++i) {
        const QListWidgetItem *item = m_lvAnimation->item(i);
        UserAnimationItem entry;
        entry.id = item->data(IdRole).toULongLong();
        entry.name = item->text();
        // The order is the row in the list, counted from 0, so the third item gets 2.
        entry.orderNo = i;
        entry.storedText = item->data(StoredTextRole).toString();
        items.append(entry);
    }
    return items;
}

// True means that the caller may go on, not that something was written: a No answer also returns
// true. False comes only from Cancel. With ask false no question is put.
bool UserAnimationMain::save(bool ask)
{
    // The other items were stored when the user left them; the current one may still have edits
    // that are only in the private document.
    if (QListWidgetItem *current = m_lvAnimation->currentItem())
        storeDocument(current);
    const UserAnimationSavePlan plan =
        planUserAnimationSave(m_listed, listItems(), MirelProject::instance()->isEnterpriseMode());
    if (ask && !plan.isEmpty()) {
        const int answer = askSaveChanges();
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::No)
            return true;
    }
    applyUserAnimationSave(userAnimationTable(), UserAnimationCombined, plan, true);
    // What is now stored is what the next save compares with.
    m_listed = combinedActionRecords();
    return true;
}

// --- sub-actions -----------------------------------------------------------

void UserAnimationMain::SlotAddAniAction(QAction *action)
{
    if (!action || !action->data().isValid())
        return;
    if (!m_lvAnimation->currentItem()) {
        showWarning(QString::fromUtf8("请选择一个组合动作！"));
        return;
    }
    const uint32_t start = m_keyFrameEdit ? uint32_t(m_keyFrameEdit->currentTime()) : m_private->currentTime();
    AniAction *created = createAniAction(action->data().toInt(), start, 0, {});
    if (!created)
        return;
    uint32_t id = 0;
    if (m_keyFrameEdit) {
        // The view's signals are held back during the insertion and released before the selection,
        // so what the editor reports is the selection made here, with nothing but the new action
        // in it.
        m_keyFrameEdit->blockViewSignals(true);
        id = m_private->addAction(created, true);
        m_keyFrameEdit->blockViewSignals(false);
        m_keyFrameEdit->clearActionSelection();
        m_keyFrameEdit->selectAniAction(id, true);
    } else {
        m_private->addAction(created, true);
    }
    slotUpdateAniActionUI();
}

void UserAnimationMain::slotUpdateAniActionUI()
{
    AniAction *current = m_private->currentAction();
    const int kind = current ? current->aniType() : 0;
    QWidget *page = nullptr;
    if (kind == AniKindPlain) {
        page = m_cameraEdit;
    } else if (kind >= AniKindPosition && kind <= AniKindPath) {
        // The test for this branch relies on the transform kinds being numbered in one run from
        // AniKindPosition to AniKindPath. The panel is refreshed before it is raised, so it does
        // not come up with the values of an earlier action.
        m_positionEdit->refreshFromCurrentAction();
        page = m_positionEdit;
    } else if (AnimationEditBasic *panel = kindPanel(kind)) {
        panel->setAniAction(current);
        page = dynamic_cast<QWidget *>(panel);
    } else if (kind == AniKindTexture) {
        m_textureEdit->refreshFromCurrentAction();
        page = m_textureEdit;
    }
    // A kind without a page leaves the page shown before in place.
    if (page && m_animationProp->currentWidget() != page)
        m_animationProp->setCurrentWidget(page);
}

void UserAnimationMain::SlotStopEditCommand()
{
    m_positionEdit->setEditEnabled(false);
}

namespace {

// The current transform sub-action with a key frame, or null.
AniActionTransfrom *keyedTransform(AniActionManager *doc)
{
    AniAction *current = doc->currentAction();
    if (!current || current->keyFrameCount() == 0)
        return nullptr;
    return dynamic_cast<AniActionTransfrom *>(current);
}

} // namespace

// There is no 3D edit command in the dialog: the panel's axis goes into the
// key frame here, turning its pivot frame with it.
void UserAnimationMain::slotPosEditCmdRotate(const vgx::CVec3f &rotate)
{
    AniActionTransfrom *action = keyedTransform(m_private);
    if (!action)
        return;
    const uint32_t t = uint32_t(m_keyFrameEdit->currentTime());
    TransformKey key = action->transformKeyAt(t);
    // A vector no longer than about 1.19e-7 (the root of the limit) gives no usable direction, so
    // the key stays as it is.
    if (rotate.SquaredLength() <= 1.4210855e-14f)
        return;
    const vgx::CVec3f x(1, 0, 0);
    vgx::CMatrix4f turn;
    // The turn is the one that carries the x axis onto the given axis: for (0, 2, 0) the cross
    // product is (0, 0, 2) and the angle 90 degrees. It is applied to the pivot's present axes.
    AniMath::makeRotationAboutAxis(turn, {0, 0, 0}, x.Cross(rotate), AniMath::vec3Angle(x, rotate));
    key.pivot.axis1 = turn.TransformVector(key.pivot.axis1);
    key.pivot.axis2 = turn.TransformVector(key.pivot.axis2);
    GlobalUtils::normalizeVector3f(key.pivot.axis1, AniMath::kNormalizeTolerance);
    GlobalUtils::normalizeVector3f(key.pivot.axis2, AniMath::kNormalizeTolerance);
    action->changeKeyFrame(t, key, rotate, true, false, false);
}

void UserAnimationMain::slotPosEditCmdTranslate(float posX, float posY, float posZ, float scaleX, float scaleY,
                                                float scaleZ)
{
    PositionEditBusyScope busy;
    AniActionTransfrom *action = keyedTransform(m_private);
    if (!action)
        return;
    const uint32_t t = uint32_t(m_keyFrameEdit->currentTime());
    TransformKey key = action->transformKeyAt(t);
    const vgx::CVec3f p(posX, posY, posZ);
    const bool axisOnly = m_positionEdit->isOnlyAffectAxisChecked();
    if (axisOnly) {
        // Moving only the axis keeps the sum of pivot and location. Along x, pivot 10, location 2
        // and p 5 give pivot 7 and location 5, 12 both times. The pivot comes first because it
        // reads the old location.
        key.pivot.position = key.pivot.position + key.locationTransform.position - p;
        key.locationTransform.position = p;
    } else {
        // Here the location stays and the pivot takes up the move, so their sum becomes p: with
        // location 2 and p 5 the pivot is 3.
        key.pivot.position = p - key.locationTransform.position;
    }
    key.scale = {scaleX, scaleY, scaleZ};
    action->changeKeyFrame(t, key, action->axis(), true, axisOnly, false);
}

// --- preview ---------------------------------------------------------------

void UserAnimationMain::SlotPreview(bool bPreview)
{
    // The click has already checked the button, so each refusal has to uncheck it again, and
    // returns before documents, layout or playback are touched.
    if (bPreview) {
        QListWidgetItem *current = m_lvAnimation->currentItem();
        if (!current) {
            m_btnPreview->setChecked(false);
            showWarning(QString::fromUtf8("请选择预览组合动画！"));
            return;
        }
        if (m_previewNodes.empty()) {
            m_btnPreview->setChecked(false);
            showWarning(QString::fromUtf8("进入组合动画前请选择预览图元！"));
            return;
        }
        // Copied from the live private document, so edits not yet stored are previewed too, and
        // the document itself stays as it is.
        QList<AniAction *> actions = groupWithCopies(m_private, current->text());
        // From here until stopPreview the primary document is the selected one, set to the time
        // read when the dialog was created.
        AniActionManager::selectInstance(false);
        AniActionManager *open = AniActionManager::primaryInstance();
        open->applyAt(m_startTime, true, true, false);
        AniAction *group = actions.first();
        if (m_host)
            m_host->addAnimationActions(actions, m_previewNodes, m_startTime);
        else
            qDeleteAll(actions);
        // Remembered only when the host did put this very group into the open document; otherwise
        // 0 leaves stopPreview nothing to take out. Without a host the group is already deleted,
        // and testing m_host first keeps it from being read.
        m_previewGroupId = m_host && open->action(group->id()) == group ? group->id() : 0;
    } else {
        stopPreview();
    }
    setPreviewLayout(bPreview);
    if (m_host)
        m_host->togglePlayback();
}

// The preview goes by its group: the newest undo step is taken back only
// when it is the preview's own, otherwise the group alone is removed.
void UserAnimationMain::stopPreview()
{
    AniActionManager *open = AniActionManager::primaryInstance();
    // The id is forgotten before the removal, so a second call only selects the private document
    // again. The group is also looked up first, since it may have gone from the open document
    // meanwhile.
    const uint32_t group = m_previewGroupId;
    m_previewGroupId = 0;
    if (group != 0 && open->action(group)) {
        if (open->topUndoStepHolds(group))
            open->undoWithoutRedo();
        else
            open->removeAction(group);
    }
    AniActionManager::selectInstance(true);
}

void UserAnimationMain::setPreviewLayout(bool on)
{
    // Taken before anything is hidden; afterwards the dialog's size is no longer the one to return
    // to.
    if (on)
        m_sizeBeforePreview = size();
    m_columnSplitter->setVisible(!on);
    m_bottomLeftSpacer->setVisible(!on);
    adjustSize();
    // Qt raises the empty size to the dialog's minimum, so during a preview only the button bar
    // remains, at its smallest.
    resize(on ? QSize(0, 0) : m_sizeBeforePreview);
    m_btnPreview->setText(on ? QString::fromUtf8("停止预览") : QString::fromUtf8("预览"));
}

// --- closing ---------------------------------------------------------------

void UserAnimationMain::accept()
{
    // Without a question save cannot be refused, so its result is not needed.
    save(false);
    QDialog::accept();
}

// Closing the window asks first when there are changes: Yes writes and closes, No closes and
// leaves the table alone, Cancel keeps the dialog open.
void UserAnimationMain::closeEvent(QCloseEvent *event)
{
    if (save(true))
        event->accept();
    else
        event->ignore();
}

int UserAnimationMain::askSaveChanges()
{
    return askCaptionedWarning(windowTitle(), QString::fromUtf8("组合动作有变动，是否保存？"),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
}

void UserAnimationMain::showWarning(const QString &text)
{
    QMessageBox::warning(this, QString::fromUtf8(kTitle), text, QMessageBox::Ok);
}
