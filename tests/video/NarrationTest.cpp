// Narration synthesis: the coalescing queue on the worker thread, the
// cache tested twice around the one synthesis lock, failures that leave no
// MP3 behind and plain voice folders only.
#include "MediaProbe.h"
#include "ScriptedMscBackend.h"
#include "TempDir.h"

#include <IFlySpeechSynthesizer.h>
#include <SpeechFiles.h>

#include <MscBackend.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Holds values copied out of the task while the slot runs, so no test depends on how long the
// TextToSpeechTask lives.
struct Finished
{
    qint64 id;
    bool success;
    QString result;
};

class NarrationTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so the speech cache starts in the test's own
    // folder and is not answered by another test's files.
    void SetUp() override { setSpeechRootFolder(dir.file(QStringLiteral("ProcessTextSpeech"))); }
    void TearDown() override
    {
        // The folder and the backend are set through free functions and outlive the fixture;
        // resetting them here also covers a test that an ASSERT ended early.
        setSpeechRootFolder(QString());
        msc::setBackend(nullptr);
    }

    // Records every announcement of the synthesizer.
    void listen(IFlySpeechSynthesizer &s)
    {
        // s is the context object, so the slot runs in the thread s lives in. finished is then
        // filled by the test thread alone and needs no lock.
        QObject::connect(&s, &IFlySpeechSynthesizer::sigSynthesizerFinish, &s,
                         [this](TextToSpeechTask *t) { finished.push_back({t->id, t->success, t->result}); });
    }

    // An announcement emitted on the worker thread arrives as a queued event, so merely sleeping
    // would never deliver it. Returns true once count answers are in, possibly more, and false
    // after ms milliseconds.
    bool waitFor(size_t count, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (finished.size() < count && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return finished.size() >= count;
    }

    // Gives the first answer with this id, or nullptr. The pointer goes into the vector and is
    // invalid after the next push_back, so use it only while no events are pumped.
    const Finished *answerFor(qint64 id) const
    {
        for (const Finished &f : finished)
            if (f.id == id)
                return &f;
        return nullptr;
    }

    testsupport::TempDir dir;
    std::vector<Finished> finished;
    TTSSetting voice;
};

} // namespace

TEST_F(NarrationTest, QueueKeepsOneRequestPerActionAndAnswersEqualTextsWithOneSynthesis)
{
    IFlySpeechSynthesizer s;
    listen(s);
    // The count is static and runs on across tests, so only the difference is compared.
    const int before = IFlySpeechSynthesizer::synthesisCount();
    {
        // The worker takes the first request and waits for the lock.
        QMutexLocker hold(&speechSynthesisMutex);
        s.addTask(1, QStringLiteral("第一句字幕"), voice);
        ASSERT_TRUE(s.isProcessing());
        s.addTask(2, QStringLiteral("旧的字幕"), voice);
        s.addTask(2, QStringLiteral("旧的字幕"), voice);
        EXPECT_EQ(s.pendingTaskCount(), 1) << "the same request is not queued twice";
        s.addTask(2, QStringLiteral("共同的字幕"), voice);
        EXPECT_EQ(s.pendingTaskCount(), 1) << "a changed text replaces the pending request";
        TTSSetting louder = voice;
        louder.volume = 90;
        s.addTask(3, QStringLiteral("共同的字幕"), louder);
        TTSSetting other = voice;
        other.voice = QStringLiteral("aisjiuxu");
        s.addTask(4, QStringLiteral("共同的字幕"), other);
        EXPECT_EQ(s.pendingTaskCount(), 3);
    }
    ASSERT_TRUE(waitFor(4));
    for (qint64 id : {1, 2, 3, 4}) {
        const Finished *f = answerFor(id);
        ASSERT_NE(f, nullptr) << id;
        EXPECT_TRUE(f->success) << id << " " << qPrintable(f->result);
        EXPECT_TRUE(QFileInfo(f->result).size() > 0) << id;
    }
    EXPECT_EQ(answerFor(2)->result, speechMp3Path(QStringLiteral("共同的字幕"), voice));
    EXPECT_EQ(answerFor(3)->result, answerFor(2)->result) << "speed and volume are not in the name";
    EXPECT_NE(answerFor(4)->result, answerFor(2)->result);
    // Four answers from three syntheses: one for id 1, one for ids 2 and 3 together, one for the
    // other voice of id 4.
    EXPECT_EQ(IFlySpeechSynthesizer::synthesisCount() - before, 3) << "the louder request shared a synthesis";
    EXPECT_FALSE(QFileInfo::exists(speechMp3Path(QStringLiteral("旧的字幕"), voice)))
        << "the replaced request never ran";
    EXPECT_TRUE(QFileInfo::exists(speechPcmPath(QStringLiteral("第一句字幕"), voice)));
    EXPECT_GT(mediatest::duration(answerFor(1)->result), 0.3);
}

TEST_F(NarrationTest, CachedFilesAnswerAtOnceAndFilesMadeMeanwhileNeedNoSynthesis)
{
    IFlySpeechSynthesizer s;
    listen(s);
    QString error;
    const QString made = s.speechFileForText(QStringLiteral("已经合成的"), voice, error);
    ASSERT_FALSE(made.isEmpty()) << qPrintable(error);

    // A cached text returns its path at once and leaves the queue alone; an empty return, as for
    // id 8 below, means the answer comes by signal.
    EXPECT_EQ(s.requestSpeechFile(7, QStringLiteral("已经合成的"), voice), made);
    EXPECT_FALSE(s.isProcessing());

    const int before = IFlySpeechSynthesizer::synthesisCount();
    const QString later = QStringLiteral("稍后出现的");
    {
        // Holding the lock keeps the request between its two cache tests: the first misses, then
        // the copy appears, and the second, made under the lock, finds it.
        QMutexLocker hold(&speechSynthesisMutex);
        EXPECT_TRUE(s.requestSpeechFile(8, later, voice).isEmpty());
        // Made by another caller while the request waits for the lock.
        ASSERT_TRUE(QFile::copy(made, speechMp3Path(later, voice)));
    }
    ASSERT_TRUE(waitFor(1));
    EXPECT_TRUE(finished[0].success);
    EXPECT_EQ(finished[0].result, speechMp3Path(later, voice));
    EXPECT_EQ(IFlySpeechSynthesizer::synthesisCount(), before);
    // One more pass over the event queue, so that a late signal for id 7 would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1u) << "the cached answer sent no signal";
}

TEST_F(NarrationTest, ThreadsAskingForOneTextMakeItOnce)
{
    const int before = IFlySpeechSynthesizer::synthesisCount();
    const QString text = QStringLiteral("同时请求的同一句话");
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed and nothing reallocates.
    std::vector<QString> results(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            TextToSpeechTask task;
            task.text = text;
            task.setting = voice;
            IFlySpeechSynthesizer::synthesizeTask(task);
            // A failed task leaves an empty string here, which the path comparison after the joins
            // turns into a test failure in the main thread.
            results[size_t(i)] = task.success ? task.result : QString();
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(IFlySpeechSynthesizer::synthesisCount() - before, 1);
    for (const QString &r : results)
        EXPECT_EQ(r, speechMp3Path(text, voice));
    const QStringList left = QDir(speechVoiceFolder(voice)).entryList(QDir::Files);
    EXPECT_EQ(left.size(), 2) << qPrintable(left.join(' ')) << ": the MP3 and its PCM, no working files";
}

TEST_F(NarrationTest, WorkerStoppingWhenARequestArrivesStillRunsIt)
{
    IFlySpeechSynthesizer s;
    listen(s);
    int round = 0;
    // Each request comes right after the queue ran empty and the worker
    // was told to quit.
    QObject::connect(&s, &IFlySpeechSynthesizer::sigSynthesizerFinish, &s, [&](TextToSpeechTask *) {
        // Answers 1 to 3 each start one more request, with ids 101 to 103, which with id 100 makes
        // the four awaited. The zero timer posts the request to the event loop, so it is made
        // after this slot has returned.
        if (++round < 4)
            QTimer::singleShot(0, &s, [&] { s.addTask(100 + round, QStringLiteral("第%1轮").arg(round), voice); });
    });
    s.addTask(100, QStringLiteral("第0轮"), voice);
    ASSERT_TRUE(waitFor(4));
    for (const Finished &f : finished)
        EXPECT_TRUE(f.success) << qPrintable(f.result);
}

TEST_F(NarrationTest, FailuresReportTheirTextAndLeaveNoMp3)
{
    IFlySpeechSynthesizer s;
    QString error;

    // The speech service refuses the login.
    auto refusing = std::make_shared<testsupport::ScriptedMscBackend>();
    refusing->loginResult = 10407;
    msc::setBackend(refusing);
    EXPECT_TRUE(s.speechFileForText(QStringLiteral("登录失败"), voice, error).isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("加载文字转语音引擎失败，错误码："))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("10407"))) << qPrintable(error);
    EXPECT_EQ(refusing->loginParams.find("appid =local"), 0u) << "the configured id, never the SDK's";
    msc::setBackend(nullptr);

    // ffmpeg cannot be found: the conversion fails.
    const QByteArray path = qgetenv("PATH");
    // PATH holds for the whole process, so it is put back right after the call, before the second
    // try needs ffmpeg.
    qputenv("PATH", dir.path().toUtf8());
    error.clear();
    const QString text = QStringLiteral("转换失败");
    const QString mp3 = s.speechFileForText(text, voice, error);
    qputenv("PATH", path);
    EXPECT_TRUE(mp3.isEmpty());
    EXPECT_TRUE(error.startsWith(QStringLiteral("语音文件转换为MP3失败"))) << qPrintable(error);
    EXPECT_TRUE(QDir(speechVoiceFolder(voice)).entryList(QDir::Files).isEmpty())
        << "no MP3, partial or working file is left";
    // The next request does not take a missing file for a cached one.
    error.clear();
    EXPECT_FALSE(s.speechFileForText(text, voice, error).isEmpty()) << qPrintable(error);

    // A voice from a document that is no plain name never becomes a path.
    for (const char *bad : {"../../escape", "a/b", "", ".."}) {
        TTSSetting evil;
        evil.voice = QString::fromUtf8(bad);
        error.clear();
        EXPECT_TRUE(s.speechFileForText(QStringLiteral("路径"), evil, error).isEmpty()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
        EXPECT_TRUE(speechVoiceFolder(evil).isEmpty()) << bad;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("ProcessTextSpeech")});
}

TEST_F(NarrationTest, DurationsRoundUpToTenMilliseconds)
{
    struct Case
    {
        // 2.001 s is 2001 ms and goes up to 2010, while 2340, 2000 and 500 are already multiples
        // of ten and must stay as they are.
        double seconds;
        int ms;
    } cases[] = {{2.001, 2010}, {2.34, 2340}, {2.0, 2000}, {0.5, 500}};
    for (const Case &c : cases) {
        const QString wav = dir.file(QStringLiteral("%1.wav").arg(c.seconds));
        ASSERT_TRUE(mediatest::makeTone(wav, c.seconds));
        EXPECT_EQ(speechFileDurationMs(wav), c.ms) << c.seconds;
    }
    // A missing file is answered with a negative number, which no real length can be, rather than
    // with 0.
    EXPECT_EQ(speechFileDurationMs(dir.file(QStringLiteral("missing.mp3"))), -1000);
}
