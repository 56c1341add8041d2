#pragma once

#include <QWidget>

#include <cstdint>

class AniAction;
class DoubleValidatorLineEdit;
class LineEditEx;
class QLabel;

// The strip at the top of the property panels: name, start and end time of
// the document's current action. It keeps no action of its own; every slot
// acts on AniActionManager::currentAction.
//
// A time is written when the field is committed (Enter or leaving it), as
// one move of the first or last key frame; a move onto a time another key
// frame holds is refused. Writing on every keystroke would move the key
// frame through each prefix of the typed number ("12" passes 1 s), and each
// pass could replace a key frame sitting there.
class AniNameTimeSubWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AniNameTimeSubWidget(QWidget *parent = nullptr);

    void setAniAction(AniAction *action);

    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }

public slots:
    void SlotNameChanged();
    void SlotNameFocusOut();
    void SlotStartTimeChanged();
    void SlotStartTimeFocusOut();
    void SlotEndTimeChanged();
    void SlotEndTimeFocusOut();

private:
    void commitStartTime();
    void commitEndTime();
    static uint32_t fieldMs(const QString &text);

    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
};
