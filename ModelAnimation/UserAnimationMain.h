#pragma once
// The user-animation library ("组合动作"): combined actions, stored as
// records of "user_animation" of type 0, each a small animation document
// of sub-actions without elements. While the dialog exists the document
// accessor hands out its private document; a preview puts the current
// combined action into the open animation for a while.
#include "UserAnimationList.h"

#include <AniAction.h>

#include <vgx/CVec3.h>

#include <QDialog>
#include <QList>

#include <cstdint>

class AniActionManager;
class AnimationEditBasic;
class ClipActionEdit;
class ColorGradationEdit;
class FadeInEdit;
class FadeOutEdit;
class JitterEdit;
class KeyFrameEdit;
class KeyFrameTreeView;
class PositionEdit;
class QAction;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TextureAni;
class TwinkleEdit;

// What the dialog needs of the workspace page.
class UserAnimationHost
{
public:
    virtual ~UserAnimationHost();
    // Adds the set (its top action first) to the open animation on the
    // nodes, moved to time ms, as one undo step; takes the actions.
    virtual void addAnimationActions(QList<AniAction *> &actions, const AniNodeList &nodes, uint32_t time) = 0;
    virtual void togglePlayback() = 0;
};

class UserAnimationMain : public QDialog
{
    Q_OBJECT
public:
    enum {
        IdRole = UserAnimationIdRole,
        StoredTextRole = UserAnimationStoredTextRole,
        ProtectedRole = Qt::UserRole + 6,
        UnreadableRole = UserAnimationUnreadableRole,
    };

    // Selects the private document; the host may be null (no preview).
    explicit UserAnimationMain(UserAnimationHost *host, QWidget *parent = nullptr);
    ~UserAnimationMain() override;

    void setPreviewNodes(const AniNodeList &nodes) { m_previewNodes = nodes; }

    // The combined actions of the project in list order (every record kept).
    static QList<QVTRecord> combinedActionRecords();
    // The combined action as a new group followed by copies of its
    // sub-actions (the caller owns them); empty when the record is missing
    // or unreadable. Uses and then deletes the private document.
    static QList<AniAction *> loadCombinedAction(quint64 id);

    // Writes the private document into the item; true when its text changed.
    bool storeDocument(QListWidgetItem *item);
    // Saves the list into the table engine; with ask, a question first when
    // something would change. False when the user cancelled.
    bool save(bool ask);

    AniActionManager *privateDocument() const { return m_private; }
    QListWidget *animationList() const { return m_lvAnimation; }
    QPushButton *previewButton() const { return m_btnPreview; }
    QPushButton *deleteButton() const { return m_btnAnimationDel; }
    QToolButton *addActionButton() const { return m_btnActionNew; }
    KeyFrameEdit *keyFrameEdit() const { return m_keyFrameEdit; }
    QSplitter *columnSplitter() const { return m_columnSplitter; }
    QStackedWidget *propertyStack() const { return m_animationProp; }
    PositionEdit *positionEdit() const { return m_positionEdit; }
    TextureAni *textureEdit() const { return m_textureEdit; }
    // The panel of a sub-action kind that edits one kind (fades, colour,
    // twinkle, jitter, grow); null for the others.
    AnimationEditBasic *kindPanel(int aniType) const;

public slots:
    void SlotUpdateUI();
    void SlotAddAnimation();
    void SlotDelAnimation();
    void SlotRenameAnimation();
    void SlotCurAnimationChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void SlotAddAniAction(QAction *action);
    void slotUpdateAniActionUI();
    void slotPosEditCmdRotate(const vgx::CVec3f &rotate);
    void slotPosEditCmdTranslate(float posX, float posY, float posZ, float scaleX, float scaleY, float scaleZ);
    void SlotStopEditCommand();
    void SlotPreview(bool bPreview);

    void accept() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Message boxes; tests answer them.
    virtual int askSaveChanges();
    virtual void showWarning(const QString &text);

private:
    void buildForm();
    void buildPanels();
    void setPreviewLayout(bool on);
    void stopPreview();
    QList<UserAnimationItem> listItems() const;

    UserAnimationHost *m_host = nullptr;
    AniActionManager *m_private = nullptr;
    AniNodeList m_previewNodes;
    uint32_t m_startTime = 0;
    uint32_t m_previewGroupId = 0;
    QSize m_sizeBeforePreview;
    QList<QVTRecord> m_listed;

    QSplitter *m_columnSplitter = nullptr;
    QWidget *m_bottomLeftSpacer = nullptr;
    QListWidget *m_lvAnimation = nullptr;
    QPushButton *m_btnAnimationNew = nullptr;
    QPushButton *m_btnAnimationDel = nullptr;
    QPushButton *m_btnAnimationRename = nullptr;
    QToolButton *m_btnActionNew = nullptr;
    QPushButton *m_btnActionDel = nullptr;
    QWidget *m_actionColumn = nullptr;
    KeyFrameEdit *m_keyFrameEdit = nullptr;
    KeyFrameTreeView *m_tree = nullptr;
    QStackedWidget *m_animationProp = nullptr;
    QWidget *m_cameraEdit = nullptr;
    PositionEdit *m_positionEdit = nullptr;
    FadeInEdit *m_fadeInEdit = nullptr;
    FadeOutEdit *m_fadeOutEdit = nullptr;
    ColorGradationEdit *m_colorEdit = nullptr;
    TwinkleEdit *m_twinkleEdit = nullptr;
    JitterEdit *m_jitterEdit = nullptr;
    ClipActionEdit *m_clipEdit = nullptr;
    TextureAni *m_textureEdit = nullptr;
    QPushButton *m_btnPreview = nullptr;
};
