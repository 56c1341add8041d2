#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class AniAction;
class DoubleValidatorLineEdit;
class LineEditEx;
class QLabel;
class QLineEdit;

// The strip at the top of the property panels: name, start and end time of
// the document's current action. It keeps no action of its own; every slot
// acts on AniActionManager::currentAction.
//
// A time is written when the field is committed (Enter or leaving it), as
// one move of the first or last key frame; a move onto a time another key
// frame holds is refused. Writing on every keystroke would move the key
// frame through each prefix of the typed number ("12" passes 1 s), and each
// pass could replace a key frame sitting there.
//
// Panels that write while typing (follow, texture, subtitle, dimension,
// position) switch the strip with setWritesWhileTyping: each keystroke
// renames or moves at once by the panel's rules, and leaving a time field
// refills the panel.
class AniNameTimeSubWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AniNameTimeSubWidget(QWidget *parent = nullptr,
                                  const QString &nameCaption = QStringLiteral("动作名称："), bool secondsUnit = true);

    using ActionSource = std::function<AniAction *()>;
    using TimeWrite = std::function<void(AniAction *, uint32_t)>;
    // Writes on each keystroke to the action source gives; refill runs when
    // a time field is left. While a time is written, *editing is set (when
    // given) so the panel's observer skips its own refill. The time writes
    // default to panelMoveStart / panelMoveEnd.
    void setWritesWhileTyping(ActionSource source, std::function<void()> refill, bool *editing = nullptr);
    void setTimeWrites(TimeWrite start, TimeWrite end);

    void setAniAction(AniAction *action);
    // The fill of the panels that write while typing: the name, and the
    // times when the action has two key frames or more (else empty).
    void showNameAndTimes(const AniAction *action);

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
    void writeTime(const TimeWrite &write, const QLineEdit *field);

    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    // Set by setWritesWhileTyping.
    ActionSource m_source;
    std::function<void()> m_refill;
    bool *m_editing = nullptr;
    TimeWrite m_startWrite;
    TimeWrite m_endWrite;
};
