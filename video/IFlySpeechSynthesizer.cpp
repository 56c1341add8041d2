/*
 * Turns a text and a voice into the path of an MP3, from the cache if the file is there, otherwise
 * through the speech engine and the PCM converter. Direct callers go through synthesizeNow; queued
 * requests go from addTask to startNextTask, over the operate signal to the worker, and back to
 * SlotTaskResults, which starts the next one. Both routes meet in synthesizeTask. The queue,
 * m_current and m_quitRequested have no lock, so the queue methods must stay on the thread that
 * owns the object.
 */
#include "IFlySpeechSynthesizer.h"

#include "SpeechFiles.h"
#include "SynthesizerMP3Worker.h"

#include <MediaCommands.h>
#include <Vocalis.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

QMutex speechSynthesisMutex;

namespace {

// Raised under speechSynthesisMutex but read by synthesisCount without it, hence atomic. Failed
// attempts count too, but a rejected voice name does not.
std::atomic<int> g_synthesisCount{0};

// An empty path stands for a rejected voice name and is never ready, so such a request goes on to
// synthesizeSpeechMp3, which supplies the error text.
bool mp3Ready(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool synthesizeSpeechPcm(const QString &text, const QString &pcmPath, const TTSSetting &setting,
                         QString &error)
{
    std::string engineError;
    std::shared_ptr<VocalisLib::ISpeechSynthesizer> engine = VocalisLib::iFlyMobileSpeechPlatform(
        speechAppId().toStdString(), std::string(), std::string(), engineError);
    if (!engine) {
        error = QString::fromLocal8Bit(engineError.c_str());
        return false;
    }
    // Only the voice is the document's; speed and volume stay the engine's.
    VocalisLib::SpeechParams params = engine->GetParams();
    params.voice_name = setting.voice.toStdString();
    engine->SetParams(params);
    // The first text of a voice finds no folder yet, and the PCM needs one to be written into.
    QDir().mkpath(QFileInfo(pcmPath).absolutePath());
    if (!engine->TextToSpeechPCMFile(text.toLocal8Bit().toStdString(),
                                     QFile::encodeName(pcmPath).toStdString(), engineError)) {
        error = QString::fromLocal8Bit(engineError.c_str());
        return false;
    }
    return true;
}

// The PCM and the MP3 are made under working names and renamed when the
// MP3 is complete: a reader that tests the cache without the lock never
// sees a half-written MP3, and a failed conversion leaves no MP3 behind.
bool synthesizeSpeechMp3(const QString &text, const TTSSetting &setting, QString &error)
{
    const QString folder = speechVoiceFolder(setting);
    if (folder.isEmpty()) {
        error = QStringLiteral("发音人名称无效：%1").arg(setting.voice.left(64));
        return false;
    }
    ++g_synthesisCount;
    const QString base = folder + QLatin1Char('/') + speechFileName(text);
    // The converter is given the PCM path only; its output is looked for under the same name with
    // the suffix changed, so "x.partial.pcm" must become "x.partial.mp3". The two names have to
    // change together.
    const QString workPcm = base + QStringLiteral(".partial.pcm");
    const QString workMp3 = base + QStringLiteral(".partial.mp3");
    if (!synthesizeSpeechPcm(text, workPcm, setting, error)) {
        QFile::remove(workPcm);
        return false;
    }
    const QString conversion = GlobalUtils::convertPcmToMp3({workPcm});
    // Success needs both an empty error text and a file with content; size() is 0 for a missing
    // file, so that case fails here as well.
    if (!conversion.isEmpty() || QFileInfo(workMp3).size() <= 0) {
        QFile::remove(workMp3);
        QFile::remove(workPcm);
        error = QStringLiteral("语音文件转换为MP3失败：%1")
                    .arg(conversion.isEmpty() ? QStringLiteral("没有生成文件") : conversion);
        return false;
    }
    const QString pcm = base + QStringLiteral(".pcm");
    const QString mp3 = base + QStringLiteral(".mp3");
    std::rename(QFile::encodeName(workPcm).constData(), QFile::encodeName(pcm).constData());
    if (std::rename(QFile::encodeName(workMp3).constData(), QFile::encodeName(mp3).constData()) != 0) {
        QFile::remove(workMp3);
        error = QStringLiteral("语音文件无法保存：%1").arg(mp3);
        return false;
    }
    return true;
}

} // namespace

// Runs on m_thread because the worker object was moved there. The task is only lent: the same
// pointer travels back with the signal, and SlotTaskResults deletes it.
void SynthesizerMP3Worker::SlotDoWork(TextToSpeechTask *task)
{
    IFlySpeechSynthesizer::synthesizeTask(*task);
    emit sigResultReady(task);
}

IFlySpeechSynthesizer *IFlySpeechSynthesizer::instance()
{
    // The static initialiser runs once, so the service registration and the clean-up routine are
    // set up once too. A SpeechService installed earlier is kept.
    static IFlySpeechSynthesizer *object = [] {
        auto *created = new IFlySpeechSynthesizer;
        if (!SpeechService::instance())
            SpeechService::setInstance(created);
        // Its thread ends with the application object, before the statics.
        qAddPostRoutine([] { delete IFlySpeechSynthesizer::instance(); });
        return created;
    }();
    return object;
}

IFlySpeechSynthesizer::IFlySpeechSynthesizer()
{
    // Queued connections carry the pointer between threads as a registered meta type.
    qRegisterMetaType<TextToSpeechTask *>();
    m_thread.setObjectName(QStringLiteral("TextToSpeech"));
    // The worker gets no parent, since Qt refuses to move an object with a parent to another
    // thread; the destructor therefore deletes it by hand.
    m_worker = new SynthesizerMP3Worker;
    m_worker->moveToThread(&m_thread);
    connect(this, &IFlySpeechSynthesizer::operate, m_worker, &SynthesizerMP3Worker::SlotDoWork);
    connect(m_worker, &SynthesizerMP3Worker::sigResultReady, this,
            &IFlySpeechSynthesizer::SlotTaskResults, Qt::QueuedConnection);
}

IFlySpeechSynthesizer::~IFlySpeechSynthesizer()
{
    // A synthesis in progress ends first; its answer is dropped.
    m_thread.quit();
    // Only after this wait is the worker done with m_current, so the deletions must follow it.
    m_thread.wait();
    qDeleteAll(m_tasks);
    m_tasks.clear();
    delete m_current;
    m_current = nullptr;
    delete m_worker;
    if (SpeechService::instance() == this)
        SpeechService::setInstance(nullptr);
}

QString IFlySpeechSynthesizer::cachedSpeechFile(const QString &text, const TTSSetting &setting) const
{
    const QString mp3 = speechMp3Path(text, setting);
    return mp3Ready(mp3) ? mp3 : QString();
}

QString IFlySpeechSynthesizer::requestSpeechFile(qint64 id, const QString &text, const TTSSetting &setting)
{
    const QString mp3 = cachedSpeechFile(text, setting);
    if (!mp3.isEmpty())
        return mp3;
    addTask(id, text, setting);
    return QString();
}

QString IFlySpeechSynthesizer::speechFileForText(const QString &text, const TTSSetting &setting,
                                                 QString &errorText)
{
    const QString mp3 = cachedSpeechFile(text, setting);
    if (!mp3.isEmpty())
        return mp3;
    QString result;
    if (synthesizeNow(text, setting, result))
        return result;
    errorText = result;
    return QString();
}

int IFlySpeechSynthesizer::speechFileDurationMs(const QString &path)
{
    return ::speechFileDurationMs(path);
}

bool IFlySpeechSynthesizer::synthesizeNow(const QString &text, const TTSSetting &setting, QString &result)
{
    TextToSpeechTask task;
    // This task never enters the queue or a signal, and synthesizeTask does not read the id.
    task.id = -1;
    task.text = text;
    task.setting = setting;
    synthesizeTask(task);
    result = task.result;
    return task.success;
}

// The result holds the MP3 path on success and the error text on failure. The second test matters
// when two threads want the same text: the one that waited for the mutex finds the file finished
// by the other and skips the engine.
void IFlySpeechSynthesizer::synthesizeTask(TextToSpeechTask &task)
{
    task.success = true;
    const QString mp3 = speechMp3Path(task.text, task.setting);
    if (!mp3Ready(mp3)) {
        QMutexLocker lock(&speechSynthesisMutex);
        if (!mp3Ready(mp3)) {
            task.result.clear();
            task.success = synthesizeSpeechMp3(task.text, task.setting, task.result);
        }
    }
    if (task.success)
        task.result = mp3;
}

int IFlySpeechSynthesizer::synthesisCount()
{
    return g_synthesisCount.load();
}

// Keeps at most one waiting request per id. An identical one stays in place; one with another text
// or setting is dropped without a finish signal and the new one joins the end: with 5 and 6
// waiting, a changed 5 leaves 6, 5. The running task is not searched.
void IFlySpeechSynthesizer::addTask(qint64 id, const QString &text, const TTSSetting &setting)
{
    for (int i = 0; i < m_tasks.size(); ++i) {
        TextToSpeechTask *pending = m_tasks.at(i);
        if (pending->id != id)
            continue;
        if (pending->text == text && pending->setting == setting)
            return;
        delete m_tasks.takeAt(i);
        break;
    }
    auto *task = new TextToSpeechTask;
    task->id = id;
    task->text = text;
    task->setting = setting;
    m_tasks.append(task);
    // While a task is running, SlotTaskResults takes the next one when it ends; starting here as
    // well would overwrite m_current.
    if (!m_current)
        startNextTask();
}

void IFlySpeechSynthesizer::startNextTask()
{
    if (m_tasks.isEmpty()) {
        // An empty queue lets the thread end; the next request starts it again. The flag records
        // that the thread may still be leaving its loop.
        m_thread.quit();
        m_quitRequested = true;
        return;
    }
    m_current = m_tasks.takeFirst();
    if (m_quitRequested) {
        // The worker is idle; a request posted to a thread that is
        // leaving its loop would never run.
        m_thread.wait();
        m_quitRequested = false;
    }
    if (!m_thread.isRunning())
        m_thread.start();
    emit operate(m_current);
}

// One success also answers the waiting requests with the same text and setting, without another
// trip to the worker. After a failure they stay queued and are each tried in turn. m_current
// remains set during the signals, so a receiver that calls addTask only appends.
void IFlySpeechSynthesizer::SlotTaskResults(TextToSpeechTask *task)
{
    emit sigSynthesizerFinish(task);
    if (task->success) {
        for (int i = 0; i < m_tasks.size();) {
            TextToSpeechTask *pending = m_tasks.at(i);
            if (pending->text != task->text || pending->setting != task->setting) {
                ++i;
                continue;
            }
            pending->success = task->success;
            pending->result = task->result;
            // Taken off the list before the signal, so that addTask called by a receiver with the
            // same id cannot delete the task being reported. The index stays, as the next entry
            // has moved into its place.
            m_tasks.removeAt(i);
            emit sigSynthesizerFinish(pending);
            delete pending;
        }
    }
    if (task == m_current)
        m_current = nullptr;
    delete task;
    startNextTask();
}
