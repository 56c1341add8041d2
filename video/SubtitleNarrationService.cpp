/*
 * Adapts the speech synthesizer and the MP3 audition player to the interface the subtitle panel
 * uses. Requests are passed straight to the synthesizer; answers to queued ones return through its
 * finish signal, which is handed on to onSubtitleSpeechFinished.
 */
#include "SubtitleNarrationService.h"

#include "AuditionMP3.h"
#include "IFlySpeechSynthesizer.h"

#include <QAction>
#include <QObject>

namespace {

class Audition : public SubtitleAudition
{
public:
    // The wrapper does not own the player: deleting the audition leaves AuditionMP3 to its parent,
    // so the wrapper must not be used once that parent is gone.
    explicit Audition(QObject *parent) : m_audition(new AuditionMP3(parent)) {}
    QAction *action() const override { return m_audition->action(); }
    bool play(const QString &path) override { return m_audition->play(path); }
    bool stop() override { return m_audition->stop(); }
    QString errorText() const override { return m_audition->errorText(); }
    void showStopped() override { m_audition->ActionStateTextChanged(Mp3Player::PlayState(0)); }

private:
    AuditionMP3 *m_audition; // a child of the panel
};

} // namespace

// The connection must be direct, because the synthesizer deletes the task soon after the emission
// and a queued call would get a dangling pointer. The lambda captures nothing of this object, and
// the connection lasts as long as the synthesizer.
SubtitleNarrationService::SubtitleNarrationService(IFlySpeechSynthesizer *synthesizer)
    : m_synthesizer(synthesizer)
{
    // The task is valid during the emission only: everything is copied out.
    QObject::connect(m_synthesizer, &IFlySpeechSynthesizer::sigSynthesizerFinish, m_synthesizer,
                     [](TextToSpeechTask *task) {
                         if (task)
                             onSubtitleSpeechFinished(task->id, task->success, task->text, task->result);
                     },
                     Qt::DirectConnection);
}

SubtitleNarrationService::~SubtitleNarrationService() = default;

QString SubtitleNarrationService::cachedSpeechFile(const QString &text, const TTSSetting &setting)
{
    return m_synthesizer->cachedSpeechFile(text, setting);
}

QString SubtitleNarrationService::requestSpeechFile(qint64 actionId, const QString &text, const TTSSetting &setting)
{
    return m_synthesizer->requestSpeechFile(actionId, text, setting);
}

QString SubtitleNarrationService::speechFileForText(const QString &text, const TTSSetting &setting,
                                                    QString &errorText)
{
    return m_synthesizer->speechFileForText(text, setting, errorText);
}

int SubtitleNarrationService::speechFileDurationMs(const QString &path)
{
    return m_synthesizer->speechFileDurationMs(path);
}

std::unique_ptr<SubtitleAudition> SubtitleNarrationService::createAudition(QObject *parent)
{
    return std::make_unique<Audition>(parent);
}

void SubtitleNarrationService::install()
{
    // Built on the first call and reused by later ones. The synthesizer is deleted with the
    // application object, before this static, so the destructor must not touch m_synthesizer.
    static SubtitleNarrationService service(IFlySpeechSynthesizer::instance());
    SubtitleNarration::setInstance(&service);
}
