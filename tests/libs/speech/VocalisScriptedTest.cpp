// The engine against a scripted speech service: exact strings, the polling
// loop, the WAV header and every error text.
#include "AudioProbe.h"
#include "ScriptedMscBackend.h"
#include "TempDir.h"
#include "Vocalis.h"

#include <QFile>

#include <gtest/gtest.h>

using testsupport::ScriptedMscBackend;
using VocalisLib::ISpeechSynthesizer;
using VocalisLib::SpeechParams;

namespace {

// Shared by engine() and by tests that create the engine themselves; the login test also expects
// these characters inside the login string.
const char kAppId[] = "0a1b2c3d";

// Gives an empty array when the file cannot be opened as well as when it is empty, so comparing
// with non-empty contents fails in both cases.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The scripted backend is installed process-wide, and the engine reaches it from there. The
// fixture keeps its own pointer to script results before a call and to read the recorded calls
// afterwards. A test that replaces the backend has to install the new one too.
class VocalisScripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<ScriptedMscBackend>();
        msc::setBackend(backend);
    }
    // Engines held in a test body are destroyed before this runs, so their logout still reaches
    // the scripted backend.
    void TearDown() override { msc::setBackend(nullptr); }

    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failed login the caller therefore receives a null pointer along with
    // the reported error.
    std::shared_ptr<ISpeechSynthesizer> engine()
    {
        std::string error;
        auto e = VocalisLib::iFlyMobileSpeechPlatform(kAppId, "", "", error);
        EXPECT_TRUE(e) << error;
        return e;
    }

    std::string path(const char *name) const { return dir.file(name).toStdString(); }

    std::shared_ptr<ScriptedMscBackend> backend;
    testsupport::TempDir dir;
};

} // namespace

TEST_F(VocalisScripted, LoginPassesAppIdStringAndNoCredentials)
{
    // Filled beforehand to show that a successful login leaves the caller's string alone.
    std::string error = "untouched";
    auto e = VocalisLib::iFlyMobileSpeechPlatform(kAppId, "", "", error);
    ASSERT_TRUE(e);
    EXPECT_EQ(error, "untouched");
    // Compared character by character, including the uneven spacing around the two equals signs.
    EXPECT_EQ(backend->loginParams, "appid =0a1b2c3d, work_dir = .");
    EXPECT_TRUE(backend->loginUserNull);
    EXPECT_TRUE(backend->loginPasswordNull);
    EXPECT_EQ(e->AppId(), kAppId);
}

TEST_F(VocalisScripted, LiveEngineIsSharedWithoutSecondLogin)
{
    auto first = engine();
    // Changed through the first handle and read back through the second, which shows that both see
    // one set of parameters.
    SpeechParams p = first->GetParams();
    p.voice_name = "aisjiuxu";
    p.speed = 70;
    first->SetParams(p);

    std::string error;
    // While an engine is alive, a different app id has no effect: the same object comes back,
    // still carrying kAppId, and no second login is made.
    auto second = VocalisLib::iFlyMobileSpeechPlatform("ffffffff", "", "", error);
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(backend->count("login"), 1);
    EXPECT_EQ(second->GetParams().voice_name, "aisjiuxu");
    EXPECT_EQ(second->GetParams().speed, 70);
    EXPECT_EQ(second->AppId(), kAppId);

    // The login belongs to the shared engine, not to a handle. Dropping the first of two holders
    // logs nothing out; dropping the last one logs out once.
    first.reset();
    EXPECT_EQ(backend->count("logout"), 0);
    second.reset();
    EXPECT_EQ(backend->count("logout"), 1);

    // Nobody holds it any more: a new engine with the default parameters.
    auto third = engine();
    // The backend was not replaced, so its counts run on: one login from the first engine and one
    // from this one.
    EXPECT_EQ(backend->count("login"), 2);
    EXPECT_EQ(third->GetParams().voice_name, "xiaoyan");
}

TEST_F(VocalisScripted, LoginFailureReportsCodeAndStillLogsOut)
{
    // The caller's message and the line printed to stdout are separate texts that carry the same
    // code. One positive and one negative code show that the sign is kept in both.
    const struct
    {
        int code;
        const char *message;
        const char *printed;
    } cases[] = {
        {30004, "加载文字转语音引擎失败，错误码：30004", "MSPLogin failed, error code: 30004.\n"},
        {-7, "加载文字转语音引擎失败，错误码：-7", "MSPLogin failed, error code: -7.\n"},
    };
    for (const auto &c : cases) {
        // A new backend for each case keeps the recorded calls to that case alone. It has to be
        // installed before the engine is created, because the login happens during creation.
        backend = std::make_shared<ScriptedMscBackend>();
        backend->loginResult = c.code;
        msc::setBackend(backend);
        std::string error;
        // The capture encloses only the creation of the engine, and it must be ended before the
        // next case starts another one.
        testing::internal::CaptureStdout();
        auto e = VocalisLib::iFlyMobileSpeechPlatform(kAppId, "", "", error);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(e);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(backend->calls, (std::vector<std::string>{"login", "logout"}));
    }
}

TEST_F(VocalisScripted, SessionParameterStringFollowsCurrentParameters)
{
    SpeechParams custom;
    // Every field differs from its default, so one that was left out of the string would show.
    // Speed 0, volume 100 and pitch -3 are expected as given, without clamping.
    custom.sample_rate = 8000;
    custom.voice_name = "aisjinger";
    custom.text_encoding = "gb2312";
    custom.speed = 0;
    custom.volume = 100;
    custom.pitch = -3;
    custom.rdn = 1;
    const struct
    {
        SpeechParams params;
        const char *expected;
    } cases[] = {
        {SpeechParams(), "sample_rate = 16000,voice_name = xiaoyan,text_encoding = utf8,"
                         "speed = 50,volume = 50,pitch = 50,rdn = 2"},
        {custom, "sample_rate = 8000,voice_name = aisjinger,text_encoding = gb2312,"
                 "speed = 0,volume = 100,pitch = -3,rdn = 1"},
    };
    auto e = engine();
    // One engine serves both cases: the string is built for each synthesis, so SetParams() takes
    // effect on the next call without a new login.
    for (const auto &c : cases) {
        e->SetParams(c.params);
        std::string error;
        EXPECT_TRUE(e->TextToSpeechPCMFile("语音", path("a.pcm"), error)) << error;
        EXPECT_EQ(backend->sessionParams, c.expected);
    }
}

TEST_F(VocalisScripted, TextIsPutWholeWithoutParameters)
{
    auto e = engine();
    std::string error;
    // Two sentences in two scripts still have to arrive in a single put, not split at the
    // punctuation.
    const std::string text = "第一句。Second sentence.";
    ASSERT_TRUE(e->TextToSpeechPCMFile(text, path("a.pcm"), error)) << error;
    EXPECT_EQ(backend->putText, text);
    EXPECT_TRUE(backend->putParamsNull);
    EXPECT_EQ(backend->calls,
              (std::vector<std::string>{"login", "begin", "put", "get", "end:Normal"}));
}

TEST_F(VocalisScripted, FailuresReturnTheirMessages)
{
    using Chunk = ScriptedMscBackend::Chunk;
    // The parent folders do not exist, so opening the output fails before any session is begun.
    const std::string missing = dir.file("no/such/folder/x.wav").toStdString();
    // Each row makes one step fail and lists the calls expected up to that point. The digits that
    // close each message are part of the compared text.
    const struct
    {
        const char *name;
        bool wav;
        std::string text;
        std::string path;
        // Zero lets a step succeed. A failed begin leaves no session to end, so only "begin" is
        // recorded, whereas a failed put or get still ends the session, with a reason naming the
        // failed step.
        int beginError, putResult, endResult;
        std::vector<Chunk> chunks;
        std::string message;
        std::vector<std::string> calls; // after the login
    } cases[] = {
        {"wav empty text", true, "", path("a.wav"), 0, 0, 0, {},
         "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechWAVFile63", {}},
        {"wav empty path", true, "话", "", 0, 0, 0, {},
         "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechWAVFile63", {}},
        {"wav not opened", true, "话", missing, 0, 0, 0, {},
         "打开 \"" + missing + "\" 失败.\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechWAVFile71",
         {}},
        {"pcm empty text", false, "", path("a.pcm"), 0, 0, 0, {},
         "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMFile108", {}},
        {"pcm empty path", false, "话", "", 0, 0, 0, {},
         "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMFile108", {}},
        {"pcm not opened", false, "话", missing, 0, 0, 0, {},
         "打开 \"" + missing + "\" 失败.\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMFile116",
         {}},
        {"session begin", false, "话", path("a.pcm"), 10111, 0, 0, {},
         "QTTSSessionBegin调用失败, 错误码: 10111.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp164",
         {"begin"}},
        {"text put", false, "话", path("a.pcm"), 0, -12, 0, {},
         "QTTSTextPut调用失败, 错误码: -12.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp170",
         {"begin", "put", "end:TextPutError"}},
        {"audio get", false, "话", path("a.pcm"), 0, 0, 0, {{"ab", 1, 0}, {"", 1, 10020}},
         "QTTSAudioGet调用失败, 错误码: 10020.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp198",
         {"begin", "put", "get", "get", "end:AudioGetError"}},
        {"session end", false, "话", path("a.pcm"), 0, 0, 7, {},
         "QTTSSessionEnd调用失败, 错误码: 7.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp207",
         {"begin", "put", "get", "end:Normal"}},
        {"wav passes inner failure on", true, "话", path("a.wav"), 0, 5, 0, {},
         "QTTSTextPut调用失败, 错误码: 5.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp170",
         {"begin", "put", "end:TextPutError"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The results must be scripted before the synthesis call, and the previous engine must be
        // gone by now; otherwise engine() would return the live one and this backend would record
        // no login.
        backend = std::make_shared<ScriptedMscBackend>();
        backend->beginError = c.beginError;
        backend->putResult = c.putResult;
        backend->endResult = c.endResult;
        backend->chunks = c.chunks;
        msc::setBackend(backend);
        auto e = engine();
        // The old text must be replaced by the message, not extended.
        std::string error = "old";
        const bool ok = c.wav ? e->TextToSpeechWAVFile(c.text, c.path, error)
                              : e->TextToSpeechPCMFile(c.text, c.path, error);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, c.message);
        // engine() logs in first, so the login is put in front of the calls listed in the row.
        std::vector<std::string> expected{"login"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(backend->calls, expected);
        e.reset();
    }
}

TEST_F(VocalisScripted, WavHeaderCarriesRateAndPatchedSizes)
{
    // Each chunk holds its data, a status and an error code. Status 1 means more audio follows and
    // 2 marks the last chunk, so this script delivers 4 + 2 = 6 bytes.
    backend->chunks = {{"abcd", 1, 0}, {"ef", 2, 0}};
    auto e = engine();
    SpeechParams p;
    p.sample_rate = 8000;
    e->SetParams(p);
    std::string error;
    const std::string wav = path("a.wav");
    ASSERT_TRUE(e->TextToSpeechWAVFile("话", wav, error)) << error;

    testsupport::WavHeader h;
    ASSERT_TRUE(testsupport::readWavHeader(QString::fromStdString(wav), h));
    EXPECT_EQ(h.riff, "RIFF");
    // The RIFF size counts the file without its first 8 bytes: 44 header bytes + 6 audio bytes - 8
    // = 42.
    EXPECT_EQ(h.riffSize, 36u + 6u);
    EXPECT_EQ(h.wave, "WAVE");
    EXPECT_EQ(h.fmt, "fmt ");
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.format, 1);
    EXPECT_EQ(h.channels, 1);
    EXPECT_EQ(h.sampleRate, 8000u);
    // 8000 samples per second, one channel and 2 bytes per sample give 16000 bytes per second and
    // a block of 2 bytes.
    EXPECT_EQ(h.byteRate, 16000u);
    EXPECT_EQ(h.blockAlign, 2);
    EXPECT_EQ(h.bits, 16);
    EXPECT_EQ(h.data, "data");
    EXPECT_EQ(h.dataSize, 6u);
    // The audio starts directly after the 44 header bytes.
    EXPECT_EQ(readAll(QString::fromStdString(wav)).mid(44), "abcdef");
}

TEST_F(VocalisScripted, FailedWavKeepsZeroSizesAndAudioWritten)
{
    // The second get fails with code 99 after four bytes have already been delivered.
    backend->chunks = {{"abcd", 1, 0}, {"", 1, 99}};
    auto e = engine();
    std::string error;
    const std::string wav = path("a.wav");
    EXPECT_FALSE(e->TextToSpeechWAVFile("话", wav, error));
    testsupport::WavHeader h;
    ASSERT_TRUE(testsupport::readWavHeader(QString::fromStdString(wav), h));
    // The header goes out before the audio with both sizes at zero, and they are filled in only
    // when synthesis succeeds. The sample rate is already right, and the four bytes stay in the
    // file.
    EXPECT_EQ(h.riffSize, 0u);
    EXPECT_EQ(h.dataSize, 0u);
    EXPECT_EQ(h.sampleRate, 16000u);
    EXPECT_EQ(readAll(QString::fromStdString(wav)).mid(44), "abcd");
}

TEST_F(VocalisScripted, PcmFileHoldsChunksAsDelivered)
{
    // The empty chunk in the middle has status 1, so it adds no bytes and must not end the loop.
    backend->chunks = {{"\x01\x02", 1, 0}, {"", 1, 0}, {"\x03\x04\x05\x06", 2, 0}};
    auto e = engine();
    std::string error;
    ASSERT_TRUE(e->TextToSpeechPCMFile("话", path("a.pcm"), error)) << error;
    // This constructor reads up to the first zero byte, so the test data must not contain one.
    EXPECT_EQ(readAll(dir.file("a.pcm")), QByteArray("\x01\x02\x03\x04\x05\x06"));
    EXPECT_EQ(backend->count("get"), 3);
}

TEST_F(VocalisScripted, PollingPausesOnlyBetweenChunks)
{
    using namespace std::chrono;
    // Complete on the first chunk: written, no pause before the session ends.
    backend->chunks = {{"xy", 2, 0}};
    auto e = engine();
    std::string error;
    ASSERT_TRUE(e->TextToSpeechPCMFile("话", path("a.pcm"), error)) << error;
    ASSERT_EQ(backend->getTimes.size(), 1u);
    // The limit lies below the 150 ms pause, so a pause after the last chunk would break it.
    EXPECT_LT(backend->endTime - backend->getTimes[0], milliseconds(100));
    EXPECT_EQ(readAll(dir.file("a.pcm")), "xy");

    // A null chunk with status 1: nothing written, polled again after 150 ms.
    e.reset();
    // The engine was released first, so the next engine() call logs in on this backend instead of
    // returning the old engine.
    backend = std::make_shared<ScriptedMscBackend>();
    backend->chunks = {{"", 1, 0}, {"zz", 2, 0}};
    msc::setBackend(backend);
    e = engine();
    ASSERT_TRUE(e->TextToSpeechPCMFile("话", path("b.pcm"), error)) << error;
    ASSERT_EQ(backend->getTimes.size(), 2u);
    // Only a lower bound is checked, since a busy machine may stretch the pause.
    EXPECT_GE(backend->getTimes[1] - backend->getTimes[0], milliseconds(150));
    EXPECT_LT(backend->endTime - backend->getTimes[1], milliseconds(100));
    EXPECT_EQ(readAll(dir.file("b.pcm")), "zz");
}

TEST_F(VocalisScripted, ValuesThatWouldAddParametersAreRefused)
{
    auto e = engine();
    // Comma and equals sign separate the entries of the session string. Pasted in unchecked, the
    // first voice would give "voice_name = xiaoyan,sample_rate = 8000" and so a second sample
    // rate.
    const char *voices[] = {"xiaoyan,sample_rate = 8000", "xiaoyan=x"};
    for (const char *voice : voices) {
        SpeechParams p;
        p.voice_name = voice;
        e->SetParams(p);
        std::string error;
        // SetParams() accepts the value and the refusal comes at synthesis, so the same engine can
        // go on to the next voice.
        EXPECT_FALSE(e->TextToSpeechPCMFile("话", path("a.pcm"), error));
        EXPECT_EQ(error,
                  "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp154");
    }
    // Counted over both voices: the check comes before a session is opened.
    EXPECT_EQ(backend->count("begin"), 0);
}

TEST_F(VocalisScripted, WriteFailureIsNotReportedAsSuccess)
{
    // On Linux this device opens normally but refuses written data as if the disk were full, which
    // separates a write error from an open error.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    backend->chunks = {{"abcd", 2, 0}};
    auto e = engine();
    std::string error;
    EXPECT_FALSE(e->TextToSpeechPCMFile("话", "/dev/full", error));
    EXPECT_EQ(error, "写入音频数据失败!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMFile");
    error.clear();
    EXPECT_FALSE(e->TextToSpeechWAVFile("话", "/dev/full", error));
    EXPECT_EQ(error, "写入音频数据失败!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechWAVFile");
}
