#pragma once
// The narration layer as the subtitle panel asks for it: the MP3 cache and
// synthesis of IFlySpeechSynthesizer and the audition player.
#include <SubtitleNarration.h>

class IFlySpeechSynthesizer;

class SubtitleNarrationService : public SubtitleNarration
{
public:
    explicit SubtitleNarrationService(IFlySpeechSynthesizer *synthesizer);
    ~SubtitleNarrationService() override;

    QString cachedSpeechFile(const QString &text, const TTSSetting &setting) override;
    QString requestSpeechFile(qint64 actionId, const QString &text, const TTSSetting &setting) override;
    QString speechFileForText(const QString &text, const TTSSetting &setting, QString &errorText) override;
    int speechFileDurationMs(const QString &path) override;
    std::unique_ptr<SubtitleAudition> createAudition(QObject *parent) override;

    // Installs the process's service over IFlySpeechSynthesizer::instance
    // (once; GUI thread), before the subtitle panel is built.
    static void install();

private:
    IFlySpeechSynthesizer *m_synthesizer;
};
