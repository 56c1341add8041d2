// Generation of one-click animations: the timing of a step's template
// against its narration, the chaining of steps, the single undo step, and
// the stored text of the steps.
#include "UserAnimationTestSupport.h"

#include <OneClickAnimation.h>

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionSubtitle.h>
#include <AniActionTwinkle.h>
#include <AnimationDocument.h>

#include <json/json.h>

#include <QFile>

#include <memory>

namespace {

// Generates into a document with elements, with a fake speech service that supplies the narration
// lengths. A text without a set length has no narration, and its subtitle lasts 5000 ms.
class OneClickAnimationTest : public ElementDocumentTest
{
protected:
    // The actions of the group, in list order.
    std::vector<AniAction *> members(uint32_t group) { return doc->childActions(group); }

    // A null actions text means the default template, while an empty but non-null one is kept as
    // it is. The difference matters where steps without actions are compared.
    OneClickStep step(const QString &name, const QSet<quint64> &elements = {}, const QString &actions = QString())
    {
        OneClickStep s;
        s.name = name;
        s.actionsText = actions.isNull() ? defaultStepActions() : actions;
        s.elements = elements;
        return s;
    }
    QVector<uint32_t> generate(const QVector<OneClickStep> &steps)
    {
        return generateOneClickAnimation(doc, steps, speechServiceNarration(doc->textToSpeechSettings()));
    }
    FakeSpeechService speech;
};

QString jsonArray(std::initializer_list<Json::Value> objects)
{
    Json::Value list(Json::arrayValue);
    for (const Json::Value &o : objects)
        list.append(o);
    Json::StreamWriterBuilder b;
    return QString::fromStdString(Json::writeString(b, list));
}

// Builds a real action and serializes it, so the templates have the stored form of an action
// without spelling it out. The action is only needed for this and is freed on return.
Json::Value actionJson(int kind, uint32_t start)
{
    std::unique_ptr<AniAction> a(createAniAction(kind, start, 0, {}));
    Json::Value o;
    a->toJson(o);
    return o;
}

} // namespace

// The subtitle lasts as long as the narration, or 5000 ms without one. The fade takes the first
// half and the twinkle the second, each in whole milliseconds: 3210 gives 1605 and 1605, while
// 5001 gives 2500 twice, so the twinkle ends 1 ms before the subtitle.
TEST_F(OneClickAnimationTest, DefaultTemplateFollowsTheNarration)
{
    struct Case
    {
        int narration; // 0: none
        std::string subtitle, fade, twinkle;
        int blinks;
    };
    const Case cases[] = {
        {3210, "0-3210", "0-1605", "1605-3210", 4},
        {0, "0-5000", "0-2500", "2500-5000", 7},
        {5001, "0-5001", "0-2500", "2500-5000", 7},
        // Half of 1 ms is 0: both spans keep the 1 ms minimum.
        {1, "0-1", "0-1", "0-1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.narration);
        // Starts each case in an empty document, so that its step begins at 0.
        doc->clear();
        const QString name = QStringLiteral("step %1").arg(c.narration);
        if (c.narration)
            speech.setLength(name, c.narration);
        const QVector<uint32_t> groups = generate({step(name)});
        ASSERT_EQ(groups.size(), 1);
        // The members come in template order: fade, subtitle, twinkle. The casts below rely on it.
        const std::vector<AniAction *> a = members(groups[0]);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_EQ(a[0]->aniType(), AniKindFadeIn);
        EXPECT_EQ(span(a[1]), c.subtitle);
        EXPECT_EQ(span(a[0]), c.fade);
        EXPECT_EQ(span(a[2]), c.twinkle);
        EXPECT_EQ(static_cast<AniActionTwinkle *>(a[2])->times(), c.blinks);
        EXPECT_EQ(static_cast<AniActionSubtitle *>(a[1])->content(), name);
        EXPECT_EQ(doc->action(groups[0])->name(), name);
        EXPECT_TRUE(doc->action(groups[0])->isGroup());
    }
}

// Each step starts where the one before it ended, here every 5000 ms as none has a narration. A
// step without elements still gets its three actions, with no nodes attached.
TEST_F(OneClickAnimationTest, StepsFollowEachOtherAndUndoAsOne)
{
    const QVector<uint32_t> groups = generate({step("a", {1, 2}), step("b", {3, 99}), step("c")});
    ASSERT_EQ(groups.size(), 3);
    const std::string expected[] = {"0-5000", "5000-10000", "10000-15000"};
    for (int i = 0; i < 3; ++i) {
        const std::vector<AniAction *> a = members(groups[i]);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_EQ(span(a[1]), expected[i]) << i;
        EXPECT_EQ(a[2]->endTime(), a[1]->endTime()) << i;
    }
    // Ids without a node are left out.
    EXPECT_EQ(members(groups[0])[0]->relatedNodes().size(), 2u);
    EXPECT_EQ(members(groups[1])[0]->relatedNodes().size(), 1u);
    EXPECT_TRUE(members(groups[2])[0]->relatedNodes().empty());
    // Merging is switched off again after generation, and the three groups with their nine actions
    // count as one undo step.
    EXPECT_FALSE(doc->isUndoMerging());
    EXPECT_EQ(doc->undoStepCount(), 1);
    ASSERT_TRUE(doc->undo());
    // Undone actions may stay in the list as null entries, so the entries are checked and not the
    // size.
    for (AniAction *a : doc->allActions())
        EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(doc->childActions(0).empty());
}

// Generated actions are named after their step and kind; a template action
// that has a name of its own keeps it.
TEST_F(OneClickAnimationTest, GeneratedActionsAreNamedByStepAndKind)
{
    Json::Value named = actionJson(AniKindColor, 0);
    // Only the first of two otherwise equal actions has a name. It keeps it, while the second is
    // called after its step and kind.
    named["strName"] = "变红";
    Json::Value plain = actionJson(AniKindColor, 0);
    const QString own = jsonArray({named, plain});
    const QVector<uint32_t> groups = generate({step(QStringLiteral("基础施工")), step(QStringLiteral("墙"), {}, own)});
    ASSERT_EQ(groups.size(), 2);
    QStringList names;
    for (uint32_t group : groups)
        for (AniAction *a : members(group))
            names << a->name();
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("基础施工 淡入,基础施工 字幕,基础施工 闪烁,变红,墙 颜色"));
}

// Only the offset is added here: the first step ends at 5000, so starts of 100 and 300 become 5100
// and 5300. The latest end, 7300, is the offset of the next step, since the unreadable template
// between them takes no time.
TEST_F(OneClickAnimationTest, OtherTemplatesKeepTheirTimesMovedByTheOffset)
{
    Json::Value both = actionJson(AniKindColor, 300);
    // "m_aniType" decides over "aniType".
    both["m_aniType"] = int(AniKindFadeOut);
    const QString two = jsonArray({actionJson(AniKindColor, 100), both});
    // A fade and a twinkle without a subtitle are not stretched to a narration: the fade keeps its
    // 2000 ms.
    const QString noSubtitle =
        jsonArray({actionJson(AniKindFadeIn, 0), actionJson(AniKindColor, 0), actionJson(AniKindTwinkle, 0)});
    const QVector<uint32_t> groups =
        generate({step("first"), step("two", {}, two), step("bad", {}, QStringLiteral("[{")),
                  step("three", {}, noSubtitle), step("empty", {}, QStringLiteral("[]"))});
    ASSERT_EQ(groups.size(), 5);
    std::vector<AniAction *> a = members(groups[1]);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(span(a[0]), "5100-7100");
    EXPECT_EQ(span(a[1]), "5300-7300");
    EXPECT_EQ(a[1]->aniType(), AniKindFadeOut);
    // A template that does not parse gives its group only, and time stays.
    EXPECT_TRUE(members(groups[2]).empty());
    a = members(groups[3]);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(span(a[0]), "7300-9300");
    EXPECT_TRUE(members(groups[4]).empty());
    // Only the first step has a subtitle, so only its text is sent to the speech service.
    EXPECT_EQ(speech.requests(), 1);
}

// An empty list must not leave an empty undo step behind.
TEST_F(OneClickAnimationTest, NoStepsAddNothing)
{
    EXPECT_TRUE(generate({}).isEmpty());
    EXPECT_TRUE(doc->childActions(0).empty());
    EXPECT_FALSE(doc->canUndo());
}

// A caller that is already merging keeps merging, so generation has to restore the earlier state
// and not simply switch it off.
TEST_F(OneClickAnimationTest, MergingAlreadyOnStaysOn)
{
    doc->setUndoMerging(true);
    generate({step("a")});
    EXPECT_TRUE(doc->isUndoMerging());
}

TEST_F(OneClickAnimationTest, StepsReadBackFromTheirStoredText)
{
    EXPECT_EQ(stepsToText({}), QString());
    // The second step's actions are no JSON. Its name is still stored, but the member for its
    // actions is left out.
    const QVector<OneClickStep> steps = {step("a", {5, 6}), step("b", {}, QStringLiteral("not json"))};
    const QString text = stepsToText(steps);
    Json::Value document;
    ASSERT_TRUE(decodeAnimationDocument(text, document));
    ASSERT_EQ(document["process_steps"].size(), 2u);
    EXPECT_TRUE(document["process_steps"][0]["step_aniactions"].isArray());
    EXPECT_FALSE(document["process_steps"][1].isMember("step_aniactions"));
    EXPECT_EQ(document["process_steps"][1]["name"].asString(), "b");

    QVector<OneClickStep> read;
    ASSERT_TRUE(stepsFromText(text, read));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].name, QStringLiteral("a"));
    // The expected steps have no elements: the ids 5 and 6 do not come back from the text. The
    // second step reads back with empty actions, and QString("") keeps step() from putting in the
    // default template.
    EXPECT_EQ(stepsToText(read), stepsToText({step("a"), step("b", {}, QString(""))}));
    // Covers no text, text that does not decode, and a document that decodes to a number. read
    // still holds two steps when the first is tried, so a failure must clear it.
    for (const QString &bad : {QString(), QStringLiteral("!!"), encodeAnimationDocument(Json::Value(3))}) {
        EXPECT_FALSE(stepsFromText(bad, read)) << bad.toStdString();
        EXPECT_TRUE(read.isEmpty());
    }
}

TEST_F(OneClickAnimationTest, ElementListText)
{
    // Empty, non-numeric and negative entries are skipped without losing the others, and the
    // largest 64-bit id is still accepted. Writing sorts by number, so 10 comes after 2.
    EXPECT_EQ(elementIdsFromText(QStringLiteral("3,,x,18446744073709551615,-1,4")),
              (QSet<quint64>{3, 18446744073709551615ull, 4}));
    EXPECT_EQ(elementIdsToText({2, 10, 1}), QStringLiteral("1,2,10"));
    EXPECT_TRUE(elementIdsFromText(QString()).isEmpty());
}

TEST_F(OneClickAnimationTest, NarrationsArePrefetchedOffTheCallingThread)
{
    speech.setLength("a", 1200);
    speech.setLength("b", 800);
    // "a" occurs twice but is fetched once, and "c" has no actions and so no subtitle to speak.
    const QVector<OneClickStep> steps = {step("a"), step("b"), step("a"), step("c", {}, QStringLiteral("[]"))};
    const QStringList texts = narratedStepTexts(steps);
    EXPECT_EQ(texts, (QStringList{"a", "b"}));
    int calls = 0;
    const QHash<QString, int> lengths =
        prefetchNarrations(texts, doc->textToSpeechSettings(), [&](int done, int total) {
            ++calls;
            EXPECT_LE(done, total);
            return true;
        });
    EXPECT_GE(calls, 1);
    EXPECT_EQ(lengths.value("a"), 1200);
    EXPECT_EQ(lengths.value("b"), 800);
}

// The README's first steps say what a one-click step makes.
TEST(OneClickReadme, TheFirstStepsDescribeTheDefaultStepActions)
{
    Json::Value list;
    Json::Reader().parse(defaultStepActions().toStdString(), list);
    QVector<int> kinds;
    for (const Json::Value &a : list)
        kinds.append(a["aniType"].asInt());
    ASSERT_EQ(kinds, (QVector<int>{int(AniKindFadeIn), int(AniKindSubtitle), int(AniKindTwinkle)}));
    QFile readme(QStringLiteral(QUILLON_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    // simplified() turns line breaks and runs of blanks into single blanks, so the sentence is
    // found however the README is wrapped.
    const QString text = QString::fromUtf8(readme.readAll()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("each fades its elements in and makes them twinkle while its subtitle is shown")));
    EXPECT_FALSE(text.contains(QStringLiteral("each grows its elements")));
}
