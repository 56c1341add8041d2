// Narration of the subtitles for the video export.
#include "AniActionManager.h"

#include "AniActionKinds.h"
#include "AniActionSubtitle.h"
#include "KRVCommon.h"
#include "SpeechService.h"

namespace {

// The subtitle when the action is one that is spoken and has a text.
AniActionSubtitle *spokenSubtitle(AniAction *action)
{
    // A null action passes through the cast as null and is rejected by the first test, so callers
    // can hand over map entries unchecked.
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(action);
    if (!subtitle || subtitle->aniType() != AniKindSubtitle || !subtitle->isEnabled() || !subtitle->isText2Speech()
        || subtitle->content().isEmpty())
        return nullptr;
    return subtitle;
}

} // namespace

QStringList AniActionManager::spokenSubtitleTexts() const
{
    QStringList texts;
    for (const auto &entry : m_mapAction)
        if (AniActionSubtitle *subtitle = spokenSubtitle(entry.second))
            texts << subtitle->content();
    return texts;
}

// Keyed by start time: when two spoken subtitles start together, the one visited later replaces
// the other here, while spokenSubtitleTexts lists both.
std::map<uint32_t, QString> AniActionManager::spokenSubtitles() const
{
    std::map<uint32_t, QString> spoken;
    for (const auto &entry : m_mapAction)
        if (AniActionSubtitle *subtitle = spokenSubtitle(entry.second))
            spoken[subtitle->startTime()] = subtitle->content();
    return spoken;
}

// Returns an empty string on success and a message on failure. The first failure ends the run, and
// entries already put in files and lengths already changed stay as they are.
QString AniActionManager::synthesizeSubtitleSpeech(const QString &folder, std::map<uint32_t, QString> &files)
{
    if (!directoryExists(folder))
        forceDirectories(folder);
    SpeechService *speech = SpeechService::instance();
    for (const auto &entry : m_mapAction) {
        auto *subtitle = spokenSubtitle(entry.second);
        if (!subtitle)
            continue;
        const QString text = subtitle->content();
        QString error;
        const QString path = speech ? speech->speechFileForText(text, m_ttsSetting, error) : QString();
        if (path.isEmpty())
            return speech ? error : QString::fromUtf8("没有可用的语音合成服务");
        // A missing service gives an empty path and has returned above, so speech can be used here
        // without a test.
        if (subtitle->speechSetsDuration()) {
            const int length = speech->speechFileDurationMs(path);
            const uint32_t start = subtitle->startTime(), end = subtitle->endTime();
            // An unreadable length is never taken as the span.
            if (length > 0 && end - start != uint32_t(length))
                subtitle->moveKeyFrame(end, start + uint32_t(length), false);
        }
        // Only the end key was moved, to start plus length: a subtitle from 2000 to 5000 with 1800
        // ms of speech ends at 3800 and is still filed under 2000.
        files[subtitle->startTime()] = path;
    }
    return QString();
}
