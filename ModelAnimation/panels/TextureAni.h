/*
 * Shows one texture action at a time and writes the user's edits back as they are made. As an
 * observer the panel refills itself on events; refreshFromCurrentAction does the same on request.
 * Fields write when their text changes, sliders while they move and once more on release, and both
 * end in the action's setters. The getters hand out the live child widgets, so changing a value
 * through them runs the same slots as typing does.
 */
#pragma once

#include <AniObserver.h>

#include <QMainWindow>

class ActionElementView;
class AniNameTimeSubWidget;
class DoubleValidatorLineEdit;
class IntValidatorLineEdit;
class LineEditEx;
class PicPreview;
class QAbstractItemView;
class QCheckBox;
class QPushButton;
class QSlider;
class QToolButton;

// Property panel of a fluid texture action: name, time span, speed,
// direction and rotation of the flow, offset and scale pairs with ratio
// locks, the picture and whether it holds over the whole time.
class TextureAni : public QMainWindow, public AniObserver
{
    Q_OBJECT
public:
    explicit TextureAni(QWidget *parent = nullptr);
    ~TextureAni() override;

    // Handed straight to the element view at the bottom of the form; the panel keeps no pointer of
    // its own.
    void setSourceView(QAbstractItemView *view);
    void setElementViewVisible(bool visible);
    void refreshFromCurrentAction();
    void onEvent(AniEvent code, AniAction *action) override;

    // Steps after the file dialog: checks, re-encodes and stores the
    // picture file. False when nothing was stored.
    bool setPictureFile(const QString &path);

    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }
    IntValidatorLineEdit *speedEdit() const { return m_speed; }
    IntValidatorLineEdit *dirEdit() const { return m_dir; }
    QSlider *dirSlider() const { return m_dirSlider; }
    IntValidatorLineEdit *rotateEdit() const { return m_rotate; }
    QSlider *rotateSlider() const { return m_rotateSlider; }
    IntValidatorLineEdit *xOffsetEdit() const { return m_xOffset; }
    IntValidatorLineEdit *yOffsetEdit() const { return m_yOffset; }
    QSlider *xOffsetSlider() const { return m_xOffsetSlider; }
    QSlider *yOffsetSlider() const { return m_yOffsetSlider; }
    DoubleValidatorLineEdit *xScaleEdit() const { return m_xScale; }
    DoubleValidatorLineEdit *yScaleEdit() const { return m_yScale; }
    QToolButton *posLock() const { return m_posLock; }
    QToolButton *scaleLock() const { return m_scaleLock; }
    PicPreview *picturePreview() const { return m_picPrev; }
    QPushButton *defaultPictureButton() const { return m_btnDefaultPic; }
    QCheckBox *globalTimeBox() const { return m_chkGobalTime; }
    ActionElementView *elementView() const { return m_treeView; }

signals:
    // Emitted before a new picture is checked or the own one is removed, hence also when the file
    // is then refused.
    void sigClearViewerSelection();
    // Both relation signals are passed on from the element view, so a user of the panel need not
    // connect to that child.
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void slotSpeedChanged();
    void slotDirChanged();
    // The Changing slots serve a moving slider; the SldChanged slots follow on release and finish
    // through the slot of the field.
    void slotDirSldChanging();
    void slotDirSldChanged();
    void slotRotateChanged();
    void slotRotateChanging();
    void slotRotateSldChanged();
    void slotXOffsetChanged();
    void slotYOffsetChanged();
    void slotXOffsetChanging();
    void slotYOffsetChanging();
    void slotXOffsetSldChanged();
    void slotYOffsetSldChanged();
    void slotXScaleChanged();
    void slotYScaleChanged();
    void slotSetPic();
    void slotDefaultPic();
    void slotGobalTimeChanged();

private:
    void buildForm();
    // Offset edit of one axis (0 x, 1 y) from its field.
    void applyOffset(int axis, bool fromSlider);
    // Takes the axis as applyOffset does; scales have no slider, so no source has to be told
    // apart.
    void applyScale(int axis);
    void showNoPicture();

    // Supplies the name and time fields below, which are fetched from it and not created by the
    // panel.
    AniNameTimeSubWidget *m_nameTime = nullptr;
    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    IntValidatorLineEdit *m_speed = nullptr;
    IntValidatorLineEdit *m_dir = nullptr;
    QSlider *m_dirSlider = nullptr;
    IntValidatorLineEdit *m_rotate = nullptr;
    QSlider *m_rotateSlider = nullptr;
    QToolButton *m_toolButton = nullptr;
    QWidget *m_advanced = nullptr;
    IntValidatorLineEdit *m_xOffset = nullptr;
    IntValidatorLineEdit *m_yOffset = nullptr;
    QSlider *m_xOffsetSlider = nullptr;
    QSlider *m_yOffsetSlider = nullptr;
    // Read at the moment of an edit: switching a lock changes no value by itself.
    QToolButton *m_posLock = nullptr;
    DoubleValidatorLineEdit *m_xScale = nullptr;
    DoubleValidatorLineEdit *m_yScale = nullptr;
    QToolButton *m_scaleLock = nullptr;
    PicPreview *m_picPrev = nullptr;
    QPushButton *m_btnSetPic = nullptr;
    QPushButton *m_btnDefaultPic = nullptr;
    QCheckBox *m_chkGobalTime = nullptr;
    ActionElementView *m_treeView = nullptr;
};
