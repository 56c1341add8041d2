/*
 * Declares a panel that sits between three parties: its slots carry the user's edits to the
 * current action, onEvent() brings changes from the action manager back, and slotAdjustLine()
 * starts commands on a viewer. That last part needs setViewer() and setOwner() to be called first;
 * the rest works without them.
 */
#pragma once

#include <AniObserver.h>

#include <QMainWindow>

class AniActionDim;
class DoubleValidatorLineEdit;
class IntValidatorLineEdit;
class LineEditEx;
class QCheckBox;
class QComboBox;
class QPushButton;
class AniCommandHost;
class ViewerBase;

// Property panel of the distance, angle and text-label dimensions. It edits
// the document's current action through its setters and keeps no copy.
class DimensionEdit : public QMainWindow, public AniObserver
{
    Q_OBJECT
public:
    explicit DimensionEdit(QWidget *parent = nullptr);
    ~DimensionEdit() override;

    void onEvent(AniEvent code, AniAction *action) override;
    // The page: the parameter of the viewer's leader commands, which take
    // it as their AniCommandHost.
    void setOwner(QObject *owner);
    // The viewer that runs those commands.
    void setViewer(ViewerBase *viewer) { m_viewer = viewer; }
    // Leaves the fields as they are when the current action is not a dimension.
    void refreshFromCurrentAction();

    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }
    QComboBox *sizeBox() const { return m_cmbSize; }
    LineEditEx *contentEdit() const { return m_context; }
    IntValidatorLineEdit *lineWidthEdit() const { return m_lineWidth; }
    QCheckBox *twinkleBox() const { return m_chkTwinkle; }
    QCheckBox *fadeBox() const { return m_chkFade; }
    QPushButton *twinkleColorButton() const { return m_btnSetColor; }
    QPushButton *fontColorButton() const { return m_btnColor; }
    QPushButton *resetButton() const { return m_btnReset; }
    QPushButton *adjustButton() const { return m_adjust; }

public slots:
    void slotFontSizeChanged(int index);
    void slotContextChanged();
    void slotFontColorChanged();
    void slotReset();
    void slotContextFocusOut();
    void slotAdjustLine();
    void slotLineWidthChanged();
    void slotFadeChecked();
    void slotTwinkleChecked();
    void slotSetColor();

private:
    void showTwinkleColour(AniActionDim *dim);

    // The name and time fields are created by an AniNameTimeSubWidget, which the constructor asks
    // for them.
    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    QComboBox *m_cmbSize = nullptr;
    QPushButton *m_btnColor = nullptr;
    LineEditEx *m_context = nullptr;
    QPushButton *m_btnReset = nullptr;
    IntValidatorLineEdit *m_lineWidth = nullptr;
    QCheckBox *m_chkTwinkle = nullptr;
    QPushButton *m_btnSetColor = nullptr;
    QCheckBox *m_chkFade = nullptr;
    QPushButton *m_adjust = nullptr;
    // Result of a dynamic_cast in setOwner(), so null for an owner that is not an AniCommandHost.
    // Not owned.
    AniCommandHost *m_host = nullptr;
    // Not owned, and must stay alive while set; slotAdjustLine() returns at once when it is null.
    ViewerBase *m_viewer = nullptr;
    // True only while slotContextChanged() or slotReset() is writing the content; onEvent() then
    // skips its reload.
    bool m_busy = false;
};
