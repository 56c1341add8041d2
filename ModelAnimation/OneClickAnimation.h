#pragma once
// One-click construction-sequence animations: a list of process steps,
// each a name, an action template and the elements it builds, turned into
// one group of actions per step, played one after the other with the step
// name as the narrated subtitle. No widgets: the dialog and the tests
// drive these functions.
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class AniAction;
class AniActionManager;
struct TTSSetting;

struct OneClickStep
{
    QString name;
    // The step's template: a JSON array of actions in their own JSON form.
    QString actionsText;
    // Element ids; not stored.
    QSet<quint64> elements;

    bool operator==(const OneClickStep &o) const
    {
        return name == o.name && actionsText == o.actionsText && elements == o.elements;
    }
};

// The stored text of the steps ({"process_steps": [...]}, encoded as an
// animation document); empty for no steps. A template that is no JSON is
// written without "step_aniactions".
QString stepsToText(const QVector<OneClickStep> &steps);
// The steps of a stored text; false (steps empty) when the text does not
// decode or holds no "process_steps".
bool stepsFromText(const QString &text, QVector<OneClickStep> &steps);
// Element ids as kept in the step table: decimal, joined by ",".
QString elementIdsToText(const QSet<quint64> &ids);
// Empty parts and parts that are no decimal number are dropped.
QSet<quint64> elementIdsFromText(const QString &text);

// A new step's template: fade-in 0-2000, subtitle 0-5000, twinkle 0-2000.
QString defaultStepActions();

// Length in ms of the narration of a text, 0 when there is none.
using NarrationLength = std::function<int(const QString &text)>;
// Asks the installed speech service (synthesising, blocking) with the
// settings; 0 without a service or a file.
NarrationLength speechServiceNarration(const TTSSetting &setting);

// A subtitle's text becomes text and its span the narration's length
// (its own length when that is 0). Other kinds are left alone.
void fitSubtitleToSpeech(AniAction *action, const QString &text, const NarrationLength &narration);
// Two key frames: copies of the first at start and of the last at
// start + duration (start + 1 for 0); empty ones without key frames.
void setActionTimeSpan(AniAction *action, uint32_t start, uint32_t duration);

// Adds the steps to the document (the current instance) as one undo step:
// a group per step, the template's actions on the step's elements, timed
// one step after the other. Returns the ids of the groups.
QVector<uint32_t> generateOneClickAnimation(AniActionManager *doc, const QVector<OneClickStep> &steps,
                                            const NarrationLength &narration);

// The texts generateOneClickAnimation narrates for these steps.
QStringList narratedStepTexts(const QVector<OneClickStep> &steps);
// Narrates the texts on a worker thread (the service must answer from any
// thread) and returns their lengths; progress(done, total) runs on the
// calling thread between texts, and false from it stops the work (the
// result then holds what was done). Used so that a cold cache does not
// freeze the window.
QHash<QString, int> prefetchNarrations(const QStringList &texts, const TTSSetting &setting,
                                       const std::function<bool(int done, int total)> &progress);
