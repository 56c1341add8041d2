/*
 * Declares a panel that keeps no colour fields of its own: pick() shows the chosen colour in a
 * swatch and reads it back from there before writing it to the current action.
 */
#pragma once

#include "AnimationEditBasic.h"

#include <QMainWindow>

class ColorLabel;
class QToolButton;

// Property panel of the colour action: the start and end colours as
// swatches, each picked with the colour dialog.
class ColorGradationEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    explicit ColorGradationEdit(QWidget *parent = nullptr);
    ~ColorGradationEdit() override;


    ColorLabel *startSwatch() const { return m_labStartColor; }
    ColorLabel *endSwatch() const { return m_labEndColor; }
    QToolButton *startButton() const { return m_btnStartColor; }
    QToolButton *endButton() const { return m_btnEndColor; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotStartColorBtnClicked();
    void SlotEndColorBtnClicked();

protected:
    void showKindFields(AniAction *action) override;

private:
    // The flag selects the half of the action's colour pair to replace, so it must match the
    // swatch: true with m_labStartColor, false with m_labEndColor.
    void pick(ColorLabel *swatch, bool start);

    ColorLabel *m_labStartColor = nullptr;
    ColorLabel *m_labEndColor = nullptr;
    QToolButton *m_btnStartColor = nullptr;
    QToolButton *m_btnEndColor = nullptr;
};
