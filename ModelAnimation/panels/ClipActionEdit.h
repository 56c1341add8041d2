#pragma once

#include "AnimationEditBasic.h"

#include <QMainWindow>

class ActionElementView;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class SequenceComplete;

// Property panel of the grow action: direction, grow or disappear, and the
// start position in percent, all in the action's first key frame.
class ClipActionEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    explicit ClipActionEdit(QWidget *parent = nullptr);
    ~ClipActionEdit() override;

    void setAniAction(AniAction *action) override;

    QComboBox *directionBox() const { return m_cbDirection; }
    QRadioButton *growButton() const { return m_btnGrow; }
    QRadioButton *disappearButton() const { return m_btnDisappear; }
    QSlider *rateSlider() const { return m_sldRate; }
    QLineEdit *rateEdit() const { return m_edtRate; }
    SequenceComplete *sequence() const { return m_sequence; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotDirectionChanged(int index);
    void SlotGrowClick(bool checked);
    void SlotDisappearClick(bool checked);
    void slotSldRateChanging(int value);
    void slotSldRateChanged();
    void slotEditRateChanged();

private:
    AniNameTimeSubWidget *m_nameTimeWidget = nullptr;
    QComboBox *m_cbDirection = nullptr;
    QRadioButton *m_btnGrow = nullptr;
    QRadioButton *m_btnDisappear = nullptr;
    QSlider *m_sldRate = nullptr;
    QLineEdit *m_edtRate = nullptr;
    SequenceComplete *m_sequence = nullptr;
    ActionElementView *m_treeView = nullptr;
};
