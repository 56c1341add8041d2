/*
 * Keeps the one narration adapter the program installs and, when a background speech file is
 * finished, uses its length to re-time the subtitle that asked for it.
 */
#include "SubtitleNarration.h"
#include <AniActionKinds.h>

#include "SubtitleEdit.h"

#include <AniActionManager.h>
#include <AniActionSubtitle.h>

namespace {
SubtitleNarration *installed = nullptr;
}

SubtitleAudition::~SubtitleAudition() = default;

SubtitleNarration::~SubtitleNarration()
{
    // An adapter destroyed after its replacement was installed must leave the new one in place.
    if (installed == this)
        installed = nullptr;
}

SubtitleNarration *SubtitleNarration::instance()
{
    return installed;
}

void SubtitleNarration::setInstance(SubtitleNarration *narration)
{
    installed = narration;
}

void onSubtitleSpeechFinished(qint64 actionId, bool success, const QString &text, const QString &mp3Path)
{
    // The range check keeps the cast below from wrapping: 4294967297 would become id 1.
    if (!success || actionId <= 0 || actionId > qint64(UINT32_MAX) || !installed)
        return;
    AniAction *a = AniActionManager::instance()->action(uint32_t(actionId));
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(a);
    if (!subtitle || a->aniType() != AniKindSubtitle || !subtitleFollowsSpeech(a) || subtitle->content() != text)
        return;
    SubtitleEdit::applySpeechLength(subtitle, installed->speechFileDurationMs(mp3Path));
}
