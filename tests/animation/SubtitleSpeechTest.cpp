/*
 * Checks how a document turns its subtitles into speech files. A fake stands in for the speech
 * engine through the global SpeechService instance, answers from tables and records what it was
 * asked. The tests add subtitles, run synthesizeSubtitleSpeech and compare the returned error, the
 * map from start time to file and the subtitles' end times. The tables have to be filled before
 * the synthesis runs, as an unlisted text counts as a failure.
 */
#include "OverlayTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionSubtitle.h>
#include <SpeechService.h>

#include <QDir>
#include <QFileInfo>

#include <map>

namespace {

// Answers from a table: a text's file and the file's length; texts it
// does not know fail.
class FakeSpeech : public SpeechService
{
public:
    QString speechFileForText(const QString &text, const TTSSetting &setting, QString &errorText) override
    {
        asked.push_back(text);
        voice = setting.voice;
        auto it = files.find(text);
        if (it == files.end()) {
            errorText = QStringLiteral("no voice for ") + text;
            return QString();
        }
        return it->second;
    }
    // A path missing from the table gives -1, which stands for a length that cannot be read.
    int speechFileDurationMs(const QString &path) override
    {
        auto it = lengths.find(path);
        return it == lengths.end() ? -1 : it->second;
    }
    std::map<QString, QString> files;
    std::map<QString, int> lengths;
    // Texts in the order requested, failed ones included, since the push comes before the lookup.
    std::vector<QString> asked;
    QString voice;
};

class SubtitleSpeechTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        SpeechService::setInstance(&speech);
    }
    void TearDown() override
    {
        // Clears the global pointer before the fixture and its speech member are destroyed;
        // otherwise it would dangle.
        SpeechService::setInstance(nullptr);
        OverlayTest::TearDown();
    }
    // The end is passed as 0, and the tests see such a subtitle last 5000 ms until speech changes
    // it.
    AniActionSubtitle *subtitle(uint32_t start, const char *text)
    {
        auto *s = static_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, start, 0, {}));
        doc->addAction(s);
        s->setContent(QString::fromUtf8(text));
        return s;
    }
    QString folder() const { return project.filePath(QStringLiteral("speech/out")); }
    FakeSpeech speech;
};

TEST_F(SubtitleSpeechTest, SpanFollowsTheSpeechWithoutAnUndoStep)
{
    AniActionSubtitle *follows = subtitle(1000, "一");
    AniActionSubtitle *fixed = subtitle(8000, "二");
    // Spoken, but with a fixed span: its 990 ms of speech would otherwise end it at 8990.
    fixed->setSpeech(true, false);
    AniActionSubtitle *silent = subtitle(12000, "三");
    silent->setSpeech(false, false);
    AniActionSubtitle *off = subtitle(14000, "四");
    off->setEnabled(false);
    subtitle(16000, "");
    // The silent and the disabled subtitle get files too, so their absence from the result comes
    // from their state and not from a failed lookup.
    speech.files = {{"一", "/cache/1.mp3"}, {"二", "/cache/2.mp3"}, {"三", "/cache/3.mp3"}, {"四", "/cache/4.mp3"}};
    speech.lengths = {{"/cache/1.mp3", 2340}, {"/cache/2.mp3", 990}};
    doc->textToSpeechSettings().voice = QStringLiteral("zh");
    const int steps = doc->undoStepCount();

    // What a prefetch makes ahead is what is spoken, nothing more.
    EXPECT_EQ(doc->spokenSubtitleTexts(), (QStringList{QString::fromUtf8("一"), QString::fromUtf8("二")}));
    EXPECT_EQ(doc->spokenSubtitles(), (std::map<uint32_t, QString>{{1000, "一"}, {8000, "二"}}))
        << "keyed as the files will be";
    std::map<uint32_t, QString> files;
    EXPECT_EQ(doc->synthesizeSubtitleSpeech(folder(), files), QString());
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(files, (std::map<uint32_t, QString>{{1000, "/cache/1.mp3"}, {8000, "/cache/2.mp3"}}));
    EXPECT_EQ(speech.asked, (std::vector<QString>{"一", "二"}));
    EXPECT_EQ(speech.voice, QStringLiteral("zh"));
    // The start plus the length of the speech: 1000 + 2340.
    EXPECT_EQ(follows->endTime(), 3340u);
    EXPECT_EQ(fixed->endTime(), 13000u) << "its span is its own";
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(follows->content(), QString::fromUtf8("一")) << "the text stays in the first key frame";
}

TEST_F(SubtitleSpeechTest, UnreadableLengthLeavesTheSpan)
{
    AniActionSubtitle *s = subtitle(0, "a");
    // No length is listed, so the fake reports -1; the end stays at 5000 and no error is returned.
    speech.files = {{"a", "/cache/a.mp3"}};
    std::map<uint32_t, QString> files;
    EXPECT_EQ(doc->synthesizeSubtitleSpeech(folder(), files), QString());
    EXPECT_EQ(s->endTime(), 5000u);
}

// The result is keyed by start time, so two subtitles at 500 share one entry and the one added
// later wins.
TEST_F(SubtitleSpeechTest, SameStartKeepsTheLaterSubtitle)
{
    subtitle(500, "a");
    subtitle(500, "b");
    speech.files = {{"a", "/cache/a.mp3"}, {"b", "/cache/b.mp3"}};
    std::map<uint32_t, QString> files;
    EXPECT_EQ(doc->synthesizeSubtitleSpeech(folder(), files), QString());
    EXPECT_EQ(files, (std::map<uint32_t, QString>{{500, "/cache/b.mp3"}}));
    EXPECT_EQ(doc->spokenSubtitles(), (std::map<uint32_t, QString>{{500, "b"}}));
}

TEST_F(SubtitleSpeechTest, FirstFailureStopsAndKeepsWhatWasMade)
{
    subtitle(0, "a");
    subtitle(6000, "unknown");
    subtitle(12000, "b");
    speech.files = {{"a", "/cache/a.mp3"}, {"b", "/cache/b.mp3"}};
    std::map<uint32_t, QString> files;
    EXPECT_EQ(doc->synthesizeSubtitleSpeech(folder(), files), QStringLiteral("no voice for unknown"));
    EXPECT_EQ(files, (std::map<uint32_t, QString>{{0, "/cache/a.mp3"}}));

    SpeechService::setInstance(nullptr);
    // Emptied so that the last check sees only what the run without a service added.
    files.clear();
    EXPECT_FALSE(doc->synthesizeSubtitleSpeech(folder(), files).isEmpty()) << "no engine is an error";
    EXPECT_TRUE(files.empty());
}

} // namespace
