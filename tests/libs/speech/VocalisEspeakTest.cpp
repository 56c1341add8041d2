// Real synthesis through the espeak-ng engine behind the speech service.
#include "AudioProbe.h"
#include "EspeakBackend.h"
#include "MscBackend.h"
#include "TempDir.h"
#include "Vocalis.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <gtest/gtest.h>

using VocalisLib::ISpeechSynthesizer;
using VocalisLib::SpeechParams;

namespace {

const char kChinese[] = "你好，欢迎使用施工动画。";
const char kEnglish[] = "Hello, this is a short test.";

class VocalisEspeak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msc::setBackend(nullptr);
        std::string error;
        engine = VocalisLib::iFlyMobileSpeechPlatform("0a1b2c3d", "", "", error);
        // A fatal failure in SetUp skips the test body, so the tests can use engine without a null
        // check.
        ASSERT_TRUE(engine) << error;
    }

    QString path(const QString &name) const { return dir.file(name); }

    // Synthesises text to a WAV file and returns its path, empty on failure.
    QString wav(const std::string &text, const QString &name, const SpeechParams &p = {})
    {
        // Set on every call, so a test that passes no params gets the defaults back, even after an
        // earlier call with others.
        engine->SetParams(p);
        std::string error;
        const QString file = path(name);
        if (!engine->TextToSpeechWAVFile(text, file.toStdString(), error)) {
            // ASSERT macros cannot be used in a function that returns a value, so this records the
            // failure and lets the test go on with an empty path.
            ADD_FAILURE() << error;
            return QString();
        }
        return file;
    }

    // If sox cannot read the file this gives 0.0, which would satisfy a bare "shorter than" check.
    static double seconds(const QString &file) { return testsupport::soxInfo("D", file).toDouble(); }

    testsupport::TempDir dir;
    std::shared_ptr<ISpeechSynthesizer> engine;
};

} // namespace

TEST_F(VocalisEspeak, WavFilesParseAsSixteenKilohertzMono)
{
    const struct
    {
        const char *text;
        const char *name;
    } cases[] = {{kChinese, "zh.wav"}, {kEnglish, "en.wav"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = wav(c.text, c.name);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(testsupport::soxInfo("r", file), "16000");
        EXPECT_EQ(testsupport::soxInfo("c", file), "1");
        EXPECT_EQ(testsupport::soxInfo("b", file), "16");
        EXPECT_EQ(testsupport::ffprobeFormat(file), "16000,1,16");
        testsupport::WavHeader h;
        ASSERT_TRUE(testsupport::readWavHeader(file, h));
        // With 32000 data bytes, one second of this format, the file has 32044 bytes. The RIFF
        // size leaves out its own first 8 bytes, so it must be 32036.
        EXPECT_EQ(h.dataSize + 44, QFileInfo(file).size());
        EXPECT_EQ(h.riffSize, h.dataSize + 36);

        // As long as the espeak-ng program speaks the same text: the audio is
        // resampled, not relabelled.
        const double ours = seconds(file);
        const double program = testsupport::espeakProgramSeconds(c.text, "cmn+f2", dir.path());
        // Also catches the -1.0 of a failed run before the value is used to work out the
        // tolerance.
        ASSERT_GT(program, 0.5);
        // For 4 seconds of speech the two may differ by 0.25 seconds. Samples given a wrong rate
        // in the header would change the length far more.
        EXPECT_NEAR(ours, program, 0.05 * program + 0.05);
    }
}

TEST_F(VocalisEspeak, LongerTextGivesLongerSpeech)
{
    const std::string shortText = "施工顺序。";
    const std::string longText = "施工顺序。先浇筑基础，再安装钢柱和钢梁，最后铺设楼板。";
    const double shortSeconds = seconds(wav(shortText, "short.wav"));
    const double longSeconds = seconds(wav(longText, "long.wav"));
    // The bounds on the short text keep the ratio below meaningful: a length of 0.0 would let
    // almost any long text pass.
    EXPECT_GT(shortSeconds, 0.3);
    EXPECT_LT(shortSeconds, 5.0);
    EXPECT_GT(longSeconds, 2.5 * shortSeconds);
}

TEST_F(VocalisEspeak, FasterSpeedGivesShorterSpeech)
{
    SpeechParams normal;
    SpeechParams fast;
    fast.speed = 100;
    SpeechParams slow;
    slow.speed = 0;
    // Serves as the yardstick for both checks: if it lasts 4 seconds, the fast file must stay
    // under 3.2 and the slow one must exceed 4.8.
    const double normalSeconds = seconds(wav(kChinese, "normal.wav", normal));
    EXPECT_LT(seconds(wav(kChinese, "fast.wav", fast)), 0.8 * normalSeconds);
    EXPECT_GT(seconds(wav(kChinese, "slow.wav", slow)), 1.2 * normalSeconds);
}

TEST_F(VocalisEspeak, PcmFileIsTheWavDataWithoutHeader)
{
    const QString wavFile = wav(kChinese, "a.wav");
    std::string error;
    const QString pcm = path("a.pcm");
    // Uses the params that wav() has just set, so both files come from the same settings.
    ASSERT_TRUE(engine->TextToSpeechPCMFile(kChinese, pcm.toStdString(), error)) << error;
    // espeak-ng's output varies by a few samples from one run to the next.
    testsupport::WavHeader h;
    ASSERT_TRUE(testsupport::readWavHeader(wavFile, h));
    const qint64 pcmBytes = QFileInfo(pcm).size();
    // Allows one part in a thousand, so 100000 data bytes may differ by 100.
    EXPECT_NEAR(static_cast<double>(pcmBytes), h.dataSize, 0.001 * h.dataSize);
    // Samples are 16 bits wide, so an odd size would mean half a sample.
    EXPECT_EQ(pcmBytes % 2, 0);
    QFile p(pcm);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    EXPECT_NE(p.read(4), "RIFF");
}

TEST_F(VocalisEspeak, EightKilohertzHalvesTheBytes)
{
    SpeechParams p;
    p.sample_rate = 8000;
    const QString low = wav(kChinese, "8k.wav", p);
    EXPECT_EQ(testsupport::soxInfo("r", low), "8000");
    // Equal length at half the rate means half as many samples, hence half the bytes. The second
    // wav() call passes no params and so returns to 16000.
    EXPECT_NEAR(seconds(low), seconds(wav(kChinese, "16k.wav")), 0.02);
}

TEST_F(VocalisEspeak, GbCodedTextSpeaksLikeUtf8)
{
    // GB18030 is a superset of GB2312, so its bytes for these common characters are valid under
    // the "gb2312" setting below.
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    ASSERT_TRUE(gb);
    const QByteArray gbBytes = gb->fromUnicode(QString::fromUtf8(kChinese));
    SpeechParams p;
    p.text_encoding = "gb2312";
    const QString fromGb = wav(gbBytes.toStdString(), "gb.wav", p);
    const QString fromUtf8 = wav(kChinese, "utf8.wav");
    EXPECT_NEAR(seconds(fromGb), seconds(fromUtf8), 0.01);
    // Read as UTF-8 the same bytes are no text at all.
    std::string error;
    engine->SetParams(SpeechParams());
    EXPECT_FALSE(engine->TextToSpeechPCMFile(gbBytes.toStdString(), path("x.pcm").toStdString(), error));
}

TEST_F(VocalisEspeak, EveryVoiceSpeaks)
{
    for (const char *voice : {"xiaoyan", "aisjiuxu", "aisxping", "aisbabyxu", "aisjinger"}) {
        SCOPED_TRACE(voice);
        SpeechParams p;
        p.voice_name = voice;
        EXPECT_GT(seconds(wav(kChinese, QString(voice) + ".wav", p)), 1.0);
    }
}

TEST_F(VocalisEspeak, UnknownVoiceAndBlankTextAreReported)
{
    // The first case fails when the session begins, the others when the text is put. Punctuation
    // alone gives the same code as blank text, while "\xe4\xbd", the first two bytes of a
    // three-byte UTF-8 character, gives a different one.
    const struct
    {
        const char *voice;
        const char *text;
        const char *message;
    } cases[] = {
        {"nosuchvoice", kChinese,
         "QTTSSessionBegin调用失败, 错误码: 30005.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp164"},
        {"xiaoyan", " \t ",
         "QTTSTextPut调用失败, 错误码: 30008.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp170"},
        {"xiaoyan", "。，！",
         "QTTSTextPut调用失败, 错误码: 30008.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp170"},
        {"xiaoyan", "\xe4\xbd",
         "QTTSTextPut调用失败, 错误码: 30009.\n"
         "VocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp170"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        SpeechParams p;
        p.voice_name = c.voice;
        engine->SetParams(p);
        std::string error;
        const QString file = path("bad.wav");
        EXPECT_FALSE(engine->TextToSpeechWAVFile(c.text, file.toStdString(), error));
        EXPECT_EQ(error, c.message);
        // A failed synthesis still leaves a file behind, holding just the 44 header bytes and no
        // audio.
        EXPECT_EQ(QFileInfo(file).size(), 44);
    }
}

TEST(VocalisEngineStart, MissingVoiceDataIsReported)
{
    // A fresh folder without voice data is given to the backend as its data path, so creating the
    // platform has to fail.
    testsupport::TempDir empty;
    msc::setBackend(std::make_shared<msc::EspeakBackend>(empty.path().toStdString()));
    std::string error;
    // Keeps what is printed during the start out of the test output. Each capture must be ended by
    // GetCapturedStdout before another can begin; the text itself is dropped.
    testing::internal::CaptureStdout();
    auto e = VocalisLib::iFlyMobileSpeechPlatform("0a1b2c3d", "", "", error);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(e);
    EXPECT_EQ(error, "加载文字转语音引擎失败，错误码：30004");
    msc::setBackend(nullptr);
}

TEST(VocalisEngineStart, EmptyAppIdIsRefused)
{
    msc::setBackend(nullptr);
    std::string error;
    testing::internal::CaptureStdout();
    auto e = VocalisLib::iFlyMobileSpeechPlatform("", "", "", error);
    testing::internal::GetCapturedStdout();
    // Refusal shows as a null pointer plus a message, and its code differs from the one for
    // missing voice data, so callers can tell the two apart.
    EXPECT_FALSE(e);
    EXPECT_EQ(error, "加载文字转语音引擎失败，错误码：30003");
}
