// The service calls on the espeak-ng engine.
#include "EspeakBackend.h"
#include "Msc.h"
#include "MscBackend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const char kLogin[] = "appid =0a1b2c3d, work_dir = .";
const char kSession[] = "sample_rate = 16000,voice_name = xiaoyan,text_encoding = utf8,"
                        "speed = 50,volume = 50,pitch = 50,rdn = 2";

// Logs in before each test and out after it. Logins are counted, so every test has to leave the
// count as it found it, or the engine would stay in service for the tests that expect it to be
// off.
class EspeakService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Drops any backend set by an earlier test, such as the one pointed at an empty voice
        // folder.
        msc::setBackend(nullptr);
        ASSERT_EQ(MSPLogin(nullptr, nullptr, kLogin), MscOk);
    }
    void TearDown() override { MSPLogout(); }

    // A failed check here doesn't stop the test, so callers may go on with a null id after the
    // failure is reported.
    const char *begin(const char *params = kSession)
    {
        int error = -1;
        const char *id = QTTSSessionBegin(params, &error);
        EXPECT_EQ(error, MscOk);
        EXPECT_TRUE(id);
        return id;
    }

    // The length is passed in bytes, not characters, and no terminating zero is relied on.
    static int put(const char *session, const std::string &text)
    {
        return QTTSTextPut(session, text.data(), static_cast<unsigned>(text.size()), nullptr);
    }
};

} // namespace

TEST(EspeakLogin, RefusesMissingAppIdAndMalformedParameters)
{
    // An appid that is absent or has no value is reported as a bad id, and so is a null string. A
    // name without an equals sign is a malformed list instead, even when that name is appid.
    const struct
    {
        const char *params;
        int code;
    } cases[] = {
        {"work_dir = .", MscErrorInvalidAppId},
        {"appid =, work_dir = .", MscErrorInvalidAppId},
        {nullptr, MscErrorInvalidAppId},
        {"appid", MscErrorInvalidParams},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MSPLogin(nullptr, nullptr, c.params), c.code) << (c.params ? c.params : "null");
    // Nothing was logged in, so there is nothing to log out of.
    EXPECT_EQ(MSPLogout(), MscErrorNotLoggedIn);
}

TEST(EspeakLogin, MissingVoiceDataFailsToStart)
{
    // The folder exists but holds no voice data, so the parameters are accepted and the failure
    // comes from starting the engine.
    QTemporaryDir empty;
    msc::setBackend(std::make_shared<msc::EspeakBackend>(empty.path().toStdString()));
    EXPECT_EQ(MSPLogin(nullptr, nullptr, kLogin), MscErrorEngineStart);
    // Puts the usual backend back. No logout is needed, since the failed login wasn't counted.
    msc::setBackend(nullptr);
}

// Uses no fixture, because it has to start while nobody is logged in.
TEST(EspeakLogin, SessionsNeedALogin)
{
    msc::setBackend(nullptr);
    int error = 0;
    EXPECT_EQ(QTTSSessionBegin(kSession, &error), nullptr);
    EXPECT_EQ(error, MscErrorNotLoggedIn);

    // Logins are counted: the engine serves until the last one logs out.
    ASSERT_EQ(MSPLogin(nullptr, nullptr, kLogin), MscOk);
    // Two logins need two logouts: after the first one the count is still one and sessions can be
    // opened, after the second it is zero and they are refused.
    ASSERT_EQ(MSPLogin(nullptr, nullptr, kLogin), MscOk);
    EXPECT_EQ(MSPLogout(), MscOk);
    // This session is left open on purpose, as is the next one, so the last logout has sessions to
    // end.
    EXPECT_TRUE(QTTSSessionBegin(kSession, &error));
    const char *open = QTTSSessionBegin(kSession, &error);
    ASSERT_TRUE(open);
    EXPECT_EQ(MSPLogout(), MscOk);
    EXPECT_EQ(QTTSSessionBegin(kSession, &error), nullptr);
    EXPECT_EQ(error, MscErrorNotLoggedIn);
    // The last logout ends the sessions still open.
    EXPECT_EQ(QTTSTextPut(open, "a", 1, nullptr), MscErrorInvalidSession);
}

TEST_F(EspeakService, SessionBeginChecksItsParameters)
{
    // A voice name that is given but empty is refused like an unknown one and doesn't fall back to
    // a default. A value that should be a number but isn't, and a name without a value, both count
    // as invalid parameters.
    const struct
    {
        const char *params;
        int error;
    } cases[] = {
        {"voice_name = nosuchvoice", MscErrorUnknownVoice},
        {"voice_name = ", MscErrorUnknownVoice},
        {"text_encoding = latin9", MscErrorUnsupportedEncoding},
        {"speed = fast", MscErrorInvalidParams},
        {"sample_rate", MscErrorInvalidParams},
    };
    for (const auto &c : cases) {
        int error = 0;
        EXPECT_EQ(QTTSSessionBegin(c.params, &error), nullptr) << c.params;
        EXPECT_EQ(error, c.error) << c.params;
    }
}

TEST_F(EspeakService, TextPutRefusesWhatCannotBeSpoken)
{
    const char *session = begin();
    // Text made only of white space or punctuation leaves nothing to speak and is treated like
    // empty text. Bytes that are not UTF-8 get their own code, so the caller can tell bad input
    // from silence.
    const struct
    {
        std::string text;
        int code;
    } cases[] = {
        {"", MscErrorEmptyText},
        {" \t\r\n", MscErrorEmptyText},
        {"。，", MscErrorEmptyText},
        {"\xFF\xFE", MscErrorInvalidText},
    };
    for (const auto &c : cases)
        EXPECT_EQ(put(session, c.text), c.code) << c.text;
    // A null pointer counts as empty text whatever length comes with it.
    EXPECT_EQ(QTTSTextPut(session, nullptr, 4, nullptr), MscErrorEmptyText);
    EXPECT_EQ(QTTSTextPut("no-such-session", "a", 1, nullptr), MscErrorInvalidSession);
    EXPECT_EQ(QTTSSessionEnd(session, "Normal"), MscOk);
}

// Follows one session through its life: asking for audio before any text is an error, the first
// request after a text returns all of it as one finished chunk, and a further request returns null
// with length 0 but no error. A caller must therefore look at the error, not just at the null
// pointer.
TEST_F(EspeakService, AudioComesOnceThenTheSessionIsComplete)
{
    const char *session = begin();
    // Starts at 1 so that the later check for 0 doesn't pass on an initial value.
    unsigned length = 1;
    int status = 0;
    int error = 0;
    EXPECT_EQ(QTTSAudioGet(session, &length, &status, &error), nullptr);
    EXPECT_EQ(error, MscErrorNoText);

    ASSERT_EQ(put(session, "你好，世界。"), MscOk);
    const void *chunk = QTTSAudioGet(session, &length, &status, &error);
    EXPECT_EQ(error, MscOk);
    EXPECT_EQ(status, MscSynthComplete);
    ASSERT_TRUE(chunk);
    // Samples take two bytes, so an odd length would mean one was cut in half.
    EXPECT_EQ(length % 2, 0u);
    // About a second of 16 kHz 16-bit speech, and not silence.
    EXPECT_GT(length, 16000u);
    // One second is 16000 samples of two bytes, or 32000 bytes, so the accepted range runs from
    // half a second to six seconds.
    EXPECT_LT(length, 32000u * 6);
    const int16_t *samples = static_cast<const int16_t *>(chunk);
    int peak = 0;
    for (unsigned i = 0; i < length / 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    EXPECT_GT(peak, 1000);

    EXPECT_EQ(QTTSAudioGet(session, &length, &status, &error), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, MscSynthComplete);
    EXPECT_EQ(error, MscOk);

    // An ended session's id is unknown from then on.
    EXPECT_EQ(QTTSSessionEnd(session, "Normal"), MscOk);
    EXPECT_EQ(QTTSSessionEnd(session, "Normal"), MscErrorInvalidSession);
    EXPECT_EQ(QTTSAudioGet(session, &length, &status, &error), nullptr);
    EXPECT_EQ(error, MscErrorInvalidSession);
}

TEST_F(EspeakService, VolumeZeroIsSilentAndRateFollowsTheSession)
{
    // Speaks one fixed text in a session of its own and returns the byte count and the loudest
    // sample, so that two runs differ only in their parameters. Parameters that are not named take
    // their defaults.
    const auto bytesFor = [this](const char *params) {
        const char *session = begin(params);
        EXPECT_EQ(put(session, "施工动画"), MscOk);
        unsigned length = 0;
        int status = 0, error = 0;
        const int16_t *s = static_cast<const int16_t *>(QTTSAudioGet(session, &length, &status, &error));
        int peak = 0;
        // The null test keeps a failed synthesis from being read; its peak then stays 0.
        for (unsigned i = 0; s && i < length / 2; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        QTTSSessionEnd(session, "Normal");
        return std::make_pair(length, peak);
    };
    const auto normal = bytesFor("volume = 50");
    const auto mute = bytesFor("volume = 0");
    const auto low = bytesFor("sample_rate = 8000");
    EXPECT_GT(normal.second, 1000);
    // espeak-ng's filters keep a trace of the last text: a few LSB, inaudible.
    EXPECT_LE(mute.second, 4);
    // No rate is named for the normal run, so this also fixes the default at twice 8000. The same
    // speech at half the rate has half the bytes, give or take one percent: 40000 bytes would
    // allow 19600 to 20400.
    EXPECT_NEAR(static_cast<double>(low.first), normal.first / 2.0, 0.01 * normal.first);
}

TEST_F(EspeakService, SessionsOnSeveralThreadsAreSerialised)
{
    // Runs on worker threads and makes no checks itself. If any step fails, the byte count stays 0
    // and the comparison at the end reports it.
    const auto speak = [](const char *params, unsigned *bytes) {
        int error = 0;
        const char *session = QTTSSessionBegin(params, &error);
        if (!session)
            return;
        const std::string text = "施工动画，第一段。";
        if (QTTSTextPut(session, text.data(), static_cast<unsigned>(text.size()), nullptr) == MscOk) {
            int status = 0;
            QTTSAudioGet(session, bytes, &status, &error);
        }
        QTTSSessionEnd(session, "Normal");
    };
    unsigned alone = 0;
    // One run without competition gives the length that the parallel runs are measured against. It
    // must not be 0, or threads that all failed would match it.
    speak(kSession, &alone);
    ASSERT_GT(alone, 0u);

    // Sized before any thread starts and never resized, so the pointers handed out stay valid.
    // Each thread writes only its own element, which is why no lock is needed here.
    std::vector<unsigned> bytes(4, 0);
    std::vector<std::thread> threads;
    for (unsigned &b : bytes)
        threads.emplace_back(speak, kSession, &b);
    // All threads must be joined before the results are read, and before the vector of threads is
    // destroyed.
    for (std::thread &t : threads)
        t.join();
    // Calls that mixed their audio or text would give lengths far from the single run. The one
    // percent leaves room for small differences between runs.
    for (unsigned b : bytes)
        EXPECT_NEAR(static_cast<double>(b), alone, 0.01 * alone);
}
