/*
 * Declares a window that is also an AnimationEditBasic: it receives an action through
 * setAniAction, and its two slots carry the user's changes back to the current action.
 */
#pragma once

#include "AnimationEditBasic.h"
#include "PanelForm.h"

#include <QMainWindow>

class ColorLabel;
class IntValidatorLineEdit;
class QToolButton;

// Property panel of a twinkle action: the highlight colour and the number
// of blinks.
class TwinkleEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    explicit TwinkleEdit(QWidget *parent = nullptr);
    ~TwinkleEdit() override;

    void setAniAction(AniAction *action) override;

    ColorLabel *colorSwatch() const { return m_labColor; }
    QToolButton *colorButton() const { return m_btnColor; }
    IntValidatorLineEdit *countEdit() const { return m_labCount; }
    const PanelForm &form() const { return m_form; }

signals:
    // Both signals are passed on from the form's element view, connected signal to signal in the
    // constructor.
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotColorBtnClicked();
    void SlotTwinkleCount(const QString &count);

private:
    PanelForm m_form;
    // The three widgets are created in the constructor with the form's central widget as parent,
    // which deletes them.
    ColorLabel *m_labColor = nullptr;
    QToolButton *m_btnColor = nullptr;
    IntValidatorLineEdit *m_labCount = nullptr;
};
