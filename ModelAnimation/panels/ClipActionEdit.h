/*
 * Declares a Qt window whose combo box, radio button pair, slider and text field each have slots
 * that take the user's changes, while showKindFields() receives the action to display. QMainWindow
 * has to stay first among the bases, because moc requires the QObject-derived class there.
 */
#pragma once

#include "AnimationEditBasic.h"

#include <QMainWindow>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;

// Property panel of the grow action: direction, grow or disappear, and the
// start position in percent, all in the action's first key frame.
class ClipActionEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    explicit ClipActionEdit(QWidget *parent = nullptr);
    ~ClipActionEdit() override;


    QComboBox *directionBox() const { return m_cbDirection; }
    QRadioButton *growButton() const { return m_btnGrow; }
    QRadioButton *disappearButton() const { return m_btnDisappear; }
    QSlider *rateSlider() const { return m_sldRate; }
    QLineEdit *rateEdit() const { return m_edtRate; }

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

protected:
    void showKindFields(AniAction *action) override;

private:
    // These pointers start null and the accessors hand them out unchecked, so a caller may use
    // them only once the panel has created its widgets.
    QComboBox *m_cbDirection = nullptr;
    QRadioButton *m_btnGrow = nullptr;
    QRadioButton *m_btnDisappear = nullptr;
    QSlider *m_sldRate = nullptr;
    QLineEdit *m_edtRate = nullptr;
};
