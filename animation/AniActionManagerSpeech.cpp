// Narration of the subtitles for the video export.
#include "AniActionManager.h"

#include "AniActionKinds.h"
#include "AniActionSubtitle.h"
#include "KRVCommon.h"
#include "SpeechService.h"

QString AniActionManager::synthesizeSubtitleSpeech(const QString &folder, std::map<uint32_t, QString> &files)
{
    if (!directoryExists(folder))
        forceDirectories(folder);
    SpeechService *speech = SpeechService::instance();
    for (const auto &entry : m_mapAction) {
        auto *subtitle = dynamic_cast<AniActionSubtitle *>(entry.second);
        if (!subtitle || subtitle->aniType() != AniKindSubtitle || !subtitle->isEnabled() || !subtitle->isText2Speech())
            continue;
        const QString text = subtitle->content();
        if (text.isEmpty())
            continue;
        QString error;
        const QString path = speech ? speech->speechFileForText(text, m_ttsSetting, error) : QString();
        if (path.isEmpty())
            return speech ? error : QString::fromUtf8("没有可用的语音合成服务");
        if (subtitle->speechSetsDuration()) {
            const int length = speech->speechFileDurationMs(path);
            const uint32_t start = subtitle->startTime(), end = subtitle->endTime();
            // An unreadable length is never taken as the span.
            if (length > 0 && end - start != uint32_t(length))
                subtitle->moveKeyFrame(end, start + uint32_t(length), false);
        }
        files[subtitle->startTime()] = path;
    }
    return QString();
}
