/*
 * Declares the panel that shows and edits a jitter action inside the shared PanelForm frame.
 * Actions come in through setAniAction, and the slots carry the user's changes to the current
 * action. The accessors hand out the live controls, so changing a value through them runs the same
 * slots as a user's edit.
 */
#pragma once

#include "AnimationEditBasic.h"
#include "PanelForm.h"

#include <QMainWindow>

#include <vgx/CVec3.h>

class IntValidatorLineEdit;
class QComboBox;
class QSlider;

// Property panel of a jitter action: axis, amplitude and frequency.
class JitterEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    explicit JitterEdit(QWidget *parent = nullptr);
    ~JitterEdit() override;

    void setAniAction(AniAction *action) override;
    // Combo index of a direction: exactly +y or +z after normalising, else x.
    static int directionIndex(vgx::CVec3f dir);

    QComboBox *directionCombo() const { return m_cbDirection; }
    IntValidatorLineEdit *amplitudeEdit() const { return m_edtAmplitude; }
    IntValidatorLineEdit *frequencyEdit() const { return m_edtFrequency; }
    QSlider *frequencySlider() const { return m_frequencySlider; }
    const PanelForm &form() const { return m_form; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotDirectionChanged(int index);
    void SlotAmplitudeCount(const QString &count);
    void SlotFrequencyCount(const QString &count);
    // Runs on each slider value change, during a drag included; SlotFrequencyChanged runs on
    // release only.
    void SlotFrequencyChanging();
    void SlotFrequencyChanged();

private:
    // Its pointers stay null until the constructor has called build and finish.
    PanelForm m_form;
    QComboBox *m_cbDirection = nullptr;
    IntValidatorLineEdit *m_edtAmplitude = nullptr;
    IntValidatorLineEdit *m_edtFrequency = nullptr;
    QSlider *m_frequencySlider = nullptr;
};
