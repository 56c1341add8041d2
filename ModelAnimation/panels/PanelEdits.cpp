/*
 * Converts and applies what the property panels' name and time fields hold: text to milliseconds
 * and back, name edits, and moves of the first or last key frame. The functions keep no state, and
 * those that take an action accept null and then do nothing.
 */
#include "PanelEdits.h"

#include <AniAction.h>
#include <AniActionManager.h>

#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

namespace {
constexpr int MaxNameLength = 50;
}

uint32_t panelSecondsToMs(const QString &text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // Written as !(seconds > 0) so that a NaN, which fails the comparison, also returns 0.
    if (!ok || !(seconds > 0))
        return 0;
    const double ms = std::round(seconds * 1000.0);
    // 5000000 s is 5000000000 ms, above UINT32_MAX, so it is held at 4294967295 instead of being
    // cast out of range.
    return ms >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(ms);
}

QString panelSecondsText(uint32_t ms)
{
    return QString::number(double(ms) / 1000.0, 'g', 6);
}

void panelApplyName(QLineEdit *field, AniAction *action)
{
    if (!action)
        return;
    QString name = field->text().trimmed();
    if (name.size() > MaxNameLength) {
        name = name.left(MaxNameLength);
        const QSignalBlocker block(field);
        field->setText(name);
    }
    if (!name.isEmpty() && name != action->name())
        action->setName(name);
}

void panelRestoreName(QLineEdit *field, const AniAction *action)
{
    if (!action || !field->text().trimmed().isEmpty())
        return;
    const QSignalBlocker block(field);
    field->setText(action->name());
}

AniAction *panelCurrentAction()
{
    return AniActionManager::instance()->currentAction();
}

bool panelEventConcerns(AniEvent event, const AniAction *action, int kind)
{
    return event != AniEventUndoState && action && action->aniType() == kind;
}

bool panelMoveStart(AniAction *action, uint32_t t)
{
    if (!action || action->keyFrameCount() == 0)
        return false;
    const uint32_t start = action->startTime();
    // With keys at 0, 1000 and 2000, t = 500 is accepted and t = 1000 is refused, so the first key
    // can't meet or pass the second.
    if (t == start || !(t < action->keyFrameTimeAt(1)))
        return false;
    action->moveKeyFrame(start, t, true);
    return true;
}

bool panelMoveEnd(AniAction *action, uint32_t t)
{
    if (!action || action->keyFrameCount() == 0)
        return false;
    const uint32_t end = action->endTime();
    // Index count - 2 is the key before the last: with keys at 0, 1000 and 2000 it is index 1, so
    // t has to be above 1000.
    if (t == end || !(action->keyFrameTimeAt(action->keyFrameCount() - 2) < t))
        return false;
    action->moveKeyFrame(end, t, true);
    return true;
}
