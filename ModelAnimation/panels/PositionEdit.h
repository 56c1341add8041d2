/*
 * Gathers the edit widgets of a transform action in one window and ties them to the document and
 * to the gizmo command. Values come in through the show and set methods and document events
 * through onEvent, while edits go out as signals. The class keeps its widgets and one path symbol
 * but no copy of the transform, so the fields on screen are its only state for it. QMainWindow has
 * to stay the first base, because moc expects the QObject side of a multiply derived class to come
 * first.
 */
#pragma once

#include <AniObserver.h>
#include <TransformEditPanel.h>

#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QMainWindow>

#include <cstddef>

// Pointers and signatures need no more than these names. Code that calls into an object returned
// by an accessor has to include that class's own header.
class ActionElementView;
class AniAction;
class DoubleValidatorLineEdit;
class LineEditEx;
class PathSymbol;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;
class SequenceComplete;

namespace vgx {
class CSceneNode;
}

// Property panel of the transform kinds (position, move, rotate, scale,
// path): name, span, key frames, and the transform of the key frame at
// the current time. Position, scale and axis edits go to the gizmo command
// as signals; the command writes the key and fills the fields back. A path
// action's path is previewed as a red line.
class PositionEdit : public QMainWindow, public AniObserver, public TransformEditPanel
{
    Q_OBJECT
public:
    explicit PositionEdit(QWidget *parent = nullptr);
    // Stays out of line: destroying m_path releases a PathSymbol, and that class is only forward
    // declared here.
    ~PositionEdit() override;

    void setSourceView(QAbstractItemView *view);
    void setElementListVisible(bool visible);
    void refreshFromCurrentAction();
    void setEditEnabled(bool on);
    void setPositionValues(float x, float y, float z);
    void setRotationValues(const vgx::CVec3f &axis, float degrees);
    void setScaleValues(float x, float y, float z);
    bool isAdjustAxisChecked() const override;
    bool isOnlyAffectAxisChecked() const;
    bool isShowBoxChecked() const override;
    // 1 top face, 2 middle, 3 bottom face.
    int pivotBoxLevel() const;
    // What the gizmo command asks of the panel.
    bool isOnlyPivotChecked() const override;
    int alignLevel() const override;
    void uncheckBoxAndAxis() override;
    void markStartEndFrame(bool start, bool end) override;
    void setPositionEditEnabled(bool on) override;
    void showPositionValues(const vgx::CVec3f &position) override;
    void showRotationValues(const vgx::CVec3f &axis, float degrees) override;
    void showScaleValues(const vgx::CVec3f &scale) override;
    void updatePathSymbol() override;
    void hidePathSymbol() override;
    // SequenceComplete::applyToAction sets positionEditBusy around its own writes, so testing that
    // flag tells those events from changes made elsewhere.
    void onEvent(AniEvent code, AniAction *action) override;

    // Hands out the bare pointer while m_path keeps the reference. A caller that stores it beyond
    // the panel's own use needs a CRefPtr of its own. The result is null while m_path is empty.
    PathSymbol *pathSymbol() const { return m_path.get(); }
    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }
    QRadioButton *startFrameButton() const { return m_btnStartFrame; }
    QRadioButton *endFrameButton() const { return m_btnEndFrame; }
    // The combo box of the key frames, in spite of the field's name. As with any QComboBox, its
    // current index is -1 when nothing is selected, so check it before using it as a key index.
    QComboBox *keyCombo() const { return m_cmbPath; }
    QToolButton *addKeyButton() const { return m_btnAddPosition; }
    QToolButton *deleteKeyButton() const { return m_btnDelPosition; }
    QWidget *transformArea() const { return m_transEdit; }
    QGroupBox *positionGroup() const { return m_posGroup; }
    QWidget *rotateGroup() const { return m_rotateGroup; }
    QGroupBox *scaleGroup() const { return m_scaleGroup; }
    // The index runs from 0 to 2 and is not checked, here and in axisEdit, scaleEdit and
    // axisPresetButton.
    DoubleValidatorLineEdit *positionEdit(int i) const { return m_pos[i]; }
    DoubleValidatorLineEdit *axisEdit(int i) const { return m_axis[i]; }
    DoubleValidatorLineEdit *scaleEdit(int i) const { return m_scale[i]; }
    DoubleValidatorLineEdit *angleEdit() const { return m_rotateAngle; }
    QPushButton *axisPresetButton(int i) const { return m_axisPreset[i]; }
    QCheckBox *onlyAffectAxisBox() const { return m_btnOnlyAffectAxis; }
    QCheckBox *autoDirBox() const { return m_btnAutoDir; }
    QCheckBox *smoothBox() const { return m_btnSmooth; }
    // Counts from 1 while the array counts from 0: boxButton(1) is m_boxButtons[0] and
    // boxButton(9) is the last one. The valid range is 1 to 9 and nothing checks it.
    QPushButton *boxButton(int n) const { return m_boxButtons[n - 1]; }
    SequenceComplete *sequence() const { return m_sequence; }
    ActionElementView *elementView() const { return m_treeView; }

signals:
    void sigStopPositionEditCmd();
    // pUserData travels as a bare pointer, so what it points to must live until the last connected
    // slot has used it.
    void sigExecuteCommand(const QString &sName, void *pUserData, int nUserData);
    void sigSetKeyFrameIndicator(size_t time);
    void sigAppendRelationNode();
    void sigRemoveRelationNode();
    void sigPosEditCmdUpdatePivot(bool bForce);
    void sigPosEditCmdSwitchTool(AniAction *animationAction, int keyframeIndex, int nType);
    void sigPosEditCmdRotate(const vgx::CVec3f &rotate);
    // Position and scale travel together, so a change to one of them still has to supply the
    // current values of the other.
    void sigPosEditCmdTranslate(float posX, float posY, float posZ, float scaleX, float scaleY, float scaleZ);
    void sigPosEditCmdAlignObj(int type);
    void sigAddSceneNodeChild(vgx::CSceneNode *n);

public slots:
    void slotStartFrame();
    void slotEndFrame();
    void slotFrameChanged(int index);
    void slotAddFrame();
    void slotDelFrame();
    void slotPosChanged();
    void slotScaleChanged();
    void slotRotateChanged();
    void slotRotateAngleChanged();
    void slotFocusChanged();
    void slotOnlyAffectAxis();
    void slotRotateByX();
    void slotRotateByY();
    void slotRotateByZ();
    void slotAutoAdjustAxisLength();
    void slotAutoAdjustAxisShort();
    void slotAutoAdjustAxisHigh();
    void slotShowBox();
    void slotAdjustAxis();
    void slotAutoDir();
    void slotSmooth();

private:
    void buildForm();
    void refreshNameTimeAndKeys(AniAction *a);
    void refreshKeyValues();
    void switchTool(int tool);
    void rotateByPreset(int axis);
    void autoAdjustAxis(int mode);

    // The widget pointers start out null and the accessors return them unchecked, so an accessor
    // is useful only once its widget has been created.
    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    QRadioButton *m_btnStartFrame = nullptr;
    QRadioButton *m_btnEndFrame = nullptr;
    QComboBox *m_cmbPath = nullptr;
    QToolButton *m_btnAddPosition = nullptr;
    QToolButton *m_btnDelPosition = nullptr;
    QWidget *m_transEdit = nullptr;
    QGroupBox *m_posGroup = nullptr;
    QWidget *m_rotateGroup = nullptr;
    QGroupBox *m_scaleGroup = nullptr;
    DoubleValidatorLineEdit *m_pos[3] = {};
    DoubleValidatorLineEdit *m_axis[3] = {};
    DoubleValidatorLineEdit *m_scale[3] = {};
    DoubleValidatorLineEdit *m_rotateAngle = nullptr;
    QPushButton *m_axisPreset[3] = {};
    QCheckBox *m_adjustAxis = nullptr;
    QCheckBox *m_btnShowBox = nullptr;
    QCheckBox *m_btnAutoDir = nullptr;
    QCheckBox *m_btnSmooth = nullptr;
    QCheckBox *m_btnOnlyAffectAxis = nullptr;
    QGroupBox *m_boxGroup = nullptr;
    QRadioButton *m_btnTop = nullptr;
    QRadioButton *m_btnCenter = nullptr;
    QRadioButton *m_btnBottom = nullptr;
    QPushButton *m_boxButtons[9] = {};
    SequenceComplete *m_sequence = nullptr;
    ActionElementView *m_treeView = nullptr;
    // Members are destroyed before the base classes, so this reference is dropped before
    // QMainWindow deletes the child widgets.
    vgx::CRefPtr<PathSymbol> m_path;
};
