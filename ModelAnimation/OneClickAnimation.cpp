/*
 * Turns process steps into timed groups of animation actions, and converts steps and element ids
 * to and from text. A step's template is JSON: templateActions makes loose actions from it, then
 * generateOneClickAnimation times, names, shifts and adds them to the document under the step's
 * group. If the middle one of three actions is a subtitle, the narration's length times all three.
 * That length comes from a callback, so a caller can run prefetchNarrations first and answer from
 * its result.
 */
#include "OneClickAnimation.h"

#include <AniAction.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <AniActionTwinkle.h>
#include <AnimationDocument.h>
#include <SpeechService.h>
#include <TTSSetting.h>

#include <json/json.h>

#include <QEventLoop>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

bool parseJson(const QString &text, Json::Value &value)
{
    const QByteArray bytes = text.toUtf8();
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        return reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &value, &errors);
    } catch (const Json::Exception &) {
        return false;
    }
}

QString jsonText(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return QString::fromStdString(Json::writeString(builder, value));
}

// The kind of a template element: "m_aniType" before "aniType"; -1 when
// neither is a number.
int templateKind(const Json::Value &element)
{
    // JsonCpp treats null as convertible to int, so without the isNull test it would read as kind
    // 0. An unusable "m_aniType" gives -1 with no look at "aniType".
    const Json::Value &kind = element.isMember("m_aniType") ? element["m_aniType"] : element["aniType"];
    return kind.isConvertibleTo(Json::intValue) && !kind.isNull() ? kind.asInt() : -1;
}

// The template's actions, unregistered and silent; elements that make no
// action of a known kind are skipped.
std::vector<AniAction *> templateActions(const Json::Value &list, uint32_t parentId, const AniNodeList &nodes)
{
    // The caller owns the returned actions and must add them to a document or delete them.
    std::vector<AniAction *> out;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value &element = list[i];
        if (!element.isObject())
            continue;
        const int kind = templateKind(element);
        AniAction *action = kind >= 0 ? createAniAction(kind, 0x80000000u, 0, {}) : nullptr;
        if (!action) {
            qWarning("one-click animation: template action of kind %d skipped", kind);
            continue;
        }
        try {
            action->fromJson(element);
        } catch (const Json::Exception &e) {
            qWarning("one-click animation: template action not read: %s", e.what());
            delete action;
            continue;
        }
        // Unregistered until added: its edits below record no undo and the
        // stored id means nothing here.
        action->setId(0);
        // Set after fromJson, so that whatever the element's JSON put there gives way to the kind,
        // group and nodes of this call.
        action->setAniType(kind);
        action->setParentId(parentId);
        action->relinkRelatedNodes(nodes);
        out.push_back(action);
    }
    return out;
}

} // namespace

QString stepsToText(const QVector<OneClickStep> &steps)
{
    if (steps.isEmpty())
        return QString();
    Json::Value list(Json::arrayValue);
    for (const OneClickStep &step : steps) {
        Json::Value object(Json::objectValue);
        object["name"] = step.name.toStdString();
        // The template is nested as parsed JSON, not as a quoted string, so the text read back may
        // differ in spacing and key order.
        Json::Value actions;
        if (parseJson(step.actionsText, actions))
            object["step_aniactions"] = actions;
        list.append(object);
    }
    Json::Value document(Json::objectValue);
    document["process_steps"] = list;
    return encodeAnimationDocument(document);
}

bool stepsFromText(const QString &text, QVector<OneClickStep> &steps)
{
    steps.clear();
    Json::Value document;
    if (!decodeAnimationDocument(text, document) || !document.isObject() || !document.isMember("process_steps"))
        return false;
    const Json::Value &list = document["process_steps"];
    if (!list.isArray())
        return false;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value &object = list[i];
        // An entry that is no object still becomes a blank step, which keeps the positions of the
        // stored list.
        OneClickStep step;
        if (object.isObject()) {
            if (object["name"].isString())
                step.name = QString::fromStdString(object["name"].asString());
            if (object.isMember("step_aniactions"))
                step.actionsText = jsonText(object["step_aniactions"]);
        }
        steps.append(step);
    }
    return true;
}

QString elementIdsToText(const QSet<quint64> &ids)
{
    // A QSet has no fixed order; sorting makes equal sets give equal text, "4,30" for the ids 30
    // and 4.
    QList<quint64> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    parts.reserve(sorted.size());
    for (quint64 id : sorted)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

QSet<quint64> elementIdsFromText(const QString &text)
{
    QSet<quint64> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 id = part.toULongLong(&ok, 10);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

QString defaultStepActions()
{
    Json::Value list(Json::arrayValue);
    // The order matters: generateOneClickAnimation expects the subtitle in the middle and times
    // the actions on either side from it.
    for (int kind : {int(AniKindFadeIn), int(AniKindSubtitle), int(AniKindTwinkle)}) {
        std::unique_ptr<AniAction> action(createAniAction(kind, 0, 0, {}));
        Json::Value object;
        if (action)
            action->toJson(object);
        list.append(object);
    }
    return jsonText(list);
}

NarrationLength speechServiceNarration(const TTSSetting &setting)
{
    // The setting is captured by value, so the returned function may outlive the caller's copy.
    return [setting](const QString &text) {
        SpeechService *speech = SpeechService::instance();
        if (!speech)
            return 0;
        QString error;
        const QString path = speech->speechFileForText(text, setting, error);
        if (path.isEmpty())
            return 0;
        return std::max(0, speech->speechFileDurationMs(path));
    };
}

void fitSubtitleToSpeech(AniAction *action, const QString &text, const NarrationLength &narration)
{
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(action);
    if (!subtitle || subtitle->aniType() != AniKindSubtitle)
        return;
    int length = narration ? narration(text) : 0;
    if (length <= 0)
        length = int(subtitle->endTime() - subtitle->startTime());
    subtitle->setContent(text);
    if (subtitle->keyFrameCount() == 0)
        return;
    // Only the outer key frames survive, and the last one moves: a start of 1000 with a narration
    // of 3200 ms puts it at 4200. The first is stored second, so it wins should both fall on the
    // same time.
    KeyFrame first = subtitle->firstKeyFrame(), last = subtitle->lastKeyFrame();
    const uint32_t start = first.time;
    last.time = start + uint32_t(length);
    KeyFrameMap keys;
    keys[last.time] = last;
    keys[start] = first;
    subtitle->setKeyFrames(keys);
}

void setActionTimeSpan(AniAction *action, uint32_t start, uint32_t duration)
{
    if (!action)
        return;
    // At least 1 ms keeps the two frames on separate keys; at equal times the last would replace
    // the first in the map.
    const uint32_t end = start + std::max<uint32_t>(duration, 1);
    KeyFrame first, last;
    if (action->keyFrameCount() > 0) {
        first = action->firstKeyFrame();
        last = action->lastKeyFrame();
    }
    first.time = start;
    last.time = end;
    KeyFrameMap keys;
    keys[start] = first;
    keys[end] = last;
    action->setKeyFrames(keys);
}

namespace {

// A template action still under the name every new action gets is called
// after its step and its kind ("基础 淡入"); a name of its own is kept.
void nameAfterStep(AniAction *action, const QString &stepName)
{
    const QString name = action->name().trimmed();
    if (!name.isEmpty() && name != QStringLiteral("<新动作>"))
        return;
    QString kind = aniTypeShortName(action->aniType());
    if (kind.isEmpty())
        kind = aniTypeDisplayName(action->aniType());
    action->setName(stepName.trimmed().isEmpty() ? kind : stepName.trimmed() + QLatin1Char(' ') + kind);
}

} // namespace

QVector<uint32_t> generateOneClickAnimation(AniActionManager *doc, const QVector<OneClickStep> &steps,
                                            const NarrationLength &narration)
{
    QVector<uint32_t> groups;
    if (!doc)
        return groups;
    // Remembered so that a caller already merging undo steps finds merging still on afterwards;
    // the groups then join that caller's undo step.
    const bool wasMerging = doc->isUndoMerging();
    uint32_t offset = 0;
    for (const OneClickStep &step : steps) {
        AniAction *group = createAniAction(AniKindPlain, 0, 0, {});
        group->setName(step.name);
        group->setGroup(true);
        const uint32_t groupId = doc->addAction(group, true);
        groups.append(groupId);
        // The group opened the step; everything after it joins that step.
        if (!wasMerging)
            doc->setUndoMerging(true);

        AniNodeList nodes;
        for (quint64 id : step.elements) {
            // Element ids of this model fit the document's 32-bit map.
            if (id > UINT32_MAX)
                continue;
            if (vgx::CSceneNode *node = doc->nodeById(uint32_t(id)))
                nodes.emplace_back(node);
        }
        Json::Value list;
        // The group stays, empty, and its id is already in the result, so ids and steps still
        // match one to one. The offset is unchanged, so the next step starts where this one would
        // have.
        if (!parseJson(step.actionsText, list) || !list.isArray())
            continue;
        const std::vector<AniAction *> actions = templateActions(list, groupId, nodes);
        if (actions.size() == 3 && actions[1]->aniType() == AniKindSubtitle) {
            fitSubtitleToSpeech(actions[1], step.name, narration);
            // The first action gets the first half of the subtitle's span and the third the second
            // half. A narration of 8000 ms from 0 gives 0 to 4000 and 4000 to 8000, and a twinkle
            // three times per second, so 12 times. An odd length leaves the third action ending 1
            // ms before the subtitle.
            const uint32_t start = actions[1]->startTime();
            const uint32_t half = (actions[1]->endTime() - start) / 2;
            setActionTimeSpan(actions[0], start, half);
            setActionTimeSpan(actions[2], start + half, half);
            if (auto *twinkle = dynamic_cast<AniActionTwinkle *>(actions[2]))
                if (twinkle->aniType() == AniKindTwinkle)
                    twinkle->setTimes(int(uint64_t(3) * half / 1000));
        }
        uint32_t stepEnd = offset;
        for (AniAction *action : actions) {
            // Naming and shifting come before addAction, while edits still record no undo. The end
            // is read after the shift: with an offset of 5000, a subtitle of 0 to 3000 runs from
            // 5000 to 8000, and the next step starts at 8000.
            nameAfterStep(action, step.name);
            if (offset > 0)
                action->offsetKeyFrames(int64_t(offset));
            stepEnd = std::max(stepEnd, action->endTime());
            doc->addAction(action, true);
        }
        offset = stepEnd;
    }
    doc->setUndoMerging(wasMerging);
    return groups;
}

QStringList narratedStepTexts(const QVector<OneClickStep> &steps)
{
    QStringList texts;
    QSet<QString> seen;
    for (const OneClickStep &step : steps) {
        Json::Value list;
        if (!parseJson(step.actionsText, list) || !list.isArray() || list.size() != 3)
            continue;
        // Built just to see which kinds the template yields, then deleted; no document takes part,
        // so there are no parent and no nodes.
        const std::vector<AniAction *> actions = templateActions(list, 0, {});
        const bool narrated = actions.size() == 3 && actions[1]->aniType() == AniKindSubtitle;
        for (AniAction *a : actions)
            delete a;
        if (narrated && !seen.contains(step.name)) {
            seen.insert(step.name);
            texts.append(step.name);
        }
    }
    return texts;
}

QHash<QString, int> prefetchNarrations(const QStringList &texts, const TTSSetting &setting,
                                       const std::function<bool(int done, int total)> &progress)
{
    QHash<QString, int> lengths;
    if (texts.isEmpty())
        return lengths;
    QMutex mutex;
    std::atomic<int> done(0);
    std::atomic<bool> stop(false);
    const NarrationLength narrate = speechServiceNarration(setting);
    // The worker uses this function's locals by reference, so the function must not return before
    // it has ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (const QString &text : texts) {
            // A stop takes effect between texts: one being narrated is finished and its length
            // kept.
            if (stop)
                break;
            const int length = narrate(text);
            {
                QMutexLocker lock(&mutex);
                lengths.insert(text, length);
            }
            ++done;
        }
    }));
    QEventLoop loop;
    // The signal comes from the worker thread while the loop lives in this one, so quit arrives as
    // a queued event. A worker that ends between the isFinished test and exec therefore still ends
    // the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Asked at each 50 ms tick, even if no text was completed since. The loop also handles
        // user input, so the caller must cope with being re-entered.
        if (progress && !stop && !progress(done, texts.size()))
            stop = true;
    });
    worker->start();
    tick.start();
    if (!worker->isFinished())
        loop.exec();
    // The finished signal is emitted just before the thread really ends, so the thread object must
    // not be destroyed until this returns.
    worker->wait();
    // The last text may end between two ticks, so the final count is reported once more and the
    // answer ignored.
    if (progress && !stop)
        progress(done, texts.size());
    QMutexLocker lock(&mutex);
    return lengths;
}
