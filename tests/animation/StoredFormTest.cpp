/*
 * Checks the stored form of an animation document: the JSON value, its packed base64 text, the
 * older layout with m_ names, and the refusal of malformed or oversized input. A document can be
 * written as a value by saveDocument or as packed text by encodedDocument, and the tests hold the
 * two against each other. The fixtures build on one another: the first saves, clears and reloads,
 * the next fills a document with many kinds of action, and the last runs one text through three
 * ways of loading. A reload needs the node map rebuilt before loading, as stored actions refer to
 * nodes.
 */
#include "KindTestSupport.h"

#include <AniActionDim.h>
#include <AniActionFactory.h>
#include <AniActionFollow.h>
#include <AniActionKinds.h>
#include <AniActionLogo.h>
#include <AniActionSubtitle.h>
#include <AniActionTexture.h>
#include <AniActionTransfrom.h>
#include <AnimationDocument.h>
#include <Global.h>
#include <GzipHelpers.h>
#include <TestPaths.h>

#include <json/json.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <set>

using vgx::CVec3f;

namespace {

// A syntax error is recorded as a failure of the calling test but does not stop it; the test goes
// on with whatever value the reader left.
Json::Value parse(const char *text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value v;
    std::string errors;
    const std::string s(text);
    EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &v, &errors)) << errors;
    return v;
}

// The JSON text of a value: numbers read back signed where they were
// written unsigned, which the value's own comparison tells apart.
std::string text(const Json::Value &v)
{
    Json::StreamWriterBuilder builder;
    return Json::writeString(builder, v);
}


class StoredFormTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Pictures shown by the document are written below the project.
        ASSERT_TRUE(project.isValid());
        // The folder sits in a singleton shared by the tests of the process, so the earlier value
        // is kept for TearDown to put back.
        projectBefore = Singleton<Global>::instance()->projectAppDir;
        Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
        addBox({0, 0, 0}, {1, 1, 1});
        addBox({5, 0, 0}, {6, 1, 1});
        addBox({0, 5, 0}, {1, 6, 1});
        // Binding comes after the three boxes are added; the tests then address them as nodes[0]
        // to nodes[2] and by the ids 0 to 2.
        bindScene();
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        // Put back last, so the base class still tears down with the temporary folder in place.
        // The folder itself is deleted when the fixture is destroyed.
        Singleton<Global>::instance()->projectAppDir = projectBefore;
    }
    QTemporaryDir project;
    QString projectBefore;
    Json::Value saved()
    {
        Json::Value document;
        doc->saveDocument(document);
        return document;
    }
    // Empties the document and reads the value into it.
    bool reload(const Json::Value &document)
    {
        doc->clear();
        // clear() lets go of the model's nodes as well.
        doc->rebuildNodeMap(nodes);
        return doc->loadDocument(document);
    }
    // The document assigns the id in addAction, so tests read it from the returned action and not
    // before. Parent 0 stands for the top level.
    AniAction *add(int kind, uint32_t start, const AniNodeList &related = {}, uint32_t parent = 0)
    {
        AniAction *a = createAniAction(kind, start, int(parent), related);
        EXPECT_NE(a, nullptr) << kind;
        doc->addAction(a);
        return a;
    }
    AniAction *addGroup(const QString &name, uint32_t parent = 0)
    {
        // A group is an ordinary action of the plain kind with the group flag set. It has to be
        // added before its members, since they refer to it by the id it receives.
        auto *g = new AniAction(AniKindPlain);
        g->setGroup(true);
        g->setName(name);
        g->setParentId(parent);
        doc->addAction(g);
        return g;
    }
    // The text written straight from the document is the packed compact
    // text JsonCpp writes of the value saveDocument gives.
    void expectStoredTextIsJsonCppsText()
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        const std::string json = Json::writeString(builder, saved());
        const QString stored = doc->encodedDocument();
        EXPECT_EQ(stored, encodeAnimationText(json));
        // Unpacking the text as well makes a difference visible as JSON, where two unequal base64
        // strings would tell little.
        EXPECT_EQ(gzipUncompress(QByteArray::fromBase64(stored.toLatin1()), 1 << 26).toStdString(), json);
    }
    // Returns the names in stored order, which is what the ordering tests compare. A null "Data"
    // gives an empty list.
    std::vector<std::string> dataNames(const Json::Value &document)
    {
        std::vector<std::string> names;
        for (const Json::Value &o : document["Data"])
            names.push_back(o["strName"].asString());
        return names;
    }
};

TEST_F(StoredFormTest, EmptyDocumentWritesTheEnvelope)
{
    const Json::Value d = saved();
    // With no actions and no pictures both members are null, not an empty array or object, and
    // SkyData is left out until it is set.
    EXPECT_TRUE(d["Data"].isNull());
    EXPECT_TRUE(d["Texture"].isNull());
    EXPECT_EQ(d["Version"].asInt(), 1);
    EXPECT_EQ(d["ByPart"].asInt(), 0);
    EXPECT_FALSE(d.isMember("SkyData"));
    EXPECT_EQ(d["texttospeech"]["voice"].asString(), "xiaoyan");
    EXPECT_EQ(d["texttospeech"]["speed"].asInt(), 1000);
    EXPECT_EQ(d["texttospeech"]["volume"].asInt(), 50);
    expectStoredTextIsJsonCppsText();
    doc->setSkyData(parse(R"({"Sky": 1, "Mie": 50})"));
    EXPECT_EQ(saved()["SkyData"]["Mie"].asInt(), 50);
    // Compared once more because the sky data adds an optional member that the direct writer has
    // to place just where JsonCpp does.
    expectStoredTextIsJsonCppsText();
}

TEST_F(StoredFormTest, ActionsAreWrittenLevelByLevel)
{
    AniAction *g = addGroup("group");
    AniAction *top = add(AniKindColor, 0);
    top->setName("top");
    AniAction *a = add(AniKindColor, 0, {}, g->id());
    a->setName("a");
    AniAction *b = add(AniKindColor, 0, {}, g->id());
    b->setName("b");
    AniAction *inner = addGroup("inner", g->id());
    AniAction *deep = add(AniKindColor, 0, {}, inner->id());
    deep->setName("deep");
    // The order goes level by level, not branch by branch: first group and top, then a, b and
    // inner from inside the group, and deep last. A parent is thus written before its members.
    EXPECT_EQ(dataNames(saved()), (std::vector<std::string>{"group", "top", "a", "b", "inner", "deep"}));

    // Equal list indices: the larger id first.
    b->setListIndex(a->listIndex());
    EXPECT_EQ(dataNames(saved()), (std::vector<std::string>{"group", "top", "b", "a", "inner", "deep"}));
}

TEST_F(StoredFormTest, ActionsOutsideTheTreeAreWrittenAtTheTop)
{
    AniAction *lost = add(AniKindColor, 0);
    lost->setName("lost");
    // No action has the id 99, so a walk from the top would not reach this one.
    lost->setParentId(99);
    AniAction *x = addGroup("x");
    AniAction *y = addGroup("y");
    // A loop of parents reaches the top from nowhere.
    x->setParentId(y->id());
    y->setParentId(x->id());
    AniAction *kept = add(AniKindColor, 0);
    kept->setName("kept");
    const Json::Value d = saved();
    EXPECT_EQ(d["Data"].size(), 4u);
    // kept was added last but is written first: actions reachable from the top come before those
    // that have to be rescued.
    EXPECT_EQ(dataNames(d).front(), "kept");
    // The stored parent is 0 for the lost action and for both members of the loop, so the text no
    // longer contains the loop.
    for (const Json::Value &o : d["Data"])
        EXPECT_EQ(o["parentID"].asUInt(), 0u) << o["strName"].asString();
    expectStoredTextIsJsonCppsText();
    ASSERT_TRUE(reload(d));
    EXPECT_EQ(doc->allActions().size(), 4u);
    EXPECT_EQ(dataNames(saved()).size(), 4u);
}

// Stored parents that name nothing or loop: the reader puts those actions
// at the top, where the writer would, so a second save writes the same.
TEST_F(StoredFormTest, ActionsOutsideTheTreeReadAtTheTop)
{
    const Json::Value stored = parse(R"({"Version": 1, "Data": [
        {"strName": "g", "unID": 1, "parentID": 0, "bGroup": true, "aniType": 0},
        {"strName": "member", "unID": 2, "parentID": 1, "aniType": 23},
        {"strName": "orphan", "unID": 3, "parentID": 9, "aniType": 23},
        {"strName": "loopA", "unID": 4, "parentID": 5, "bGroup": true, "aniType": 0},
        {"strName": "loopB", "unID": 5, "parentID": 4, "bGroup": true, "aniType": 0},
        {"strName": "top", "unID": 6, "parentID": 0, "aniType": 23}]})");
    ASSERT_TRUE(reload(stored));
    EXPECT_EQ(doc->action(2)->parentId(), 1u);
    EXPECT_EQ(doc->action(3)->parentId(), 0u);
    // One member of the loop goes to the top, the other stays below it.
    const uint32_t loopA = doc->action(4)->parentId(), loopB = doc->action(5)->parentId();
    // Either link of the loop may be cut: parents 0 and 4 if loopA is lifted, 5 and 0 if loopB is.
    // Sending both to the top fails here, although the writer does that with a loop still present
    // in the document.
    EXPECT_TRUE((loopA == 0 && loopB == 4) || (loopA == 5 && loopB == 0)) << loopA << " " << loopB;
    const Json::Value first = saved();
    ASSERT_TRUE(reload(first));
    // After the first load the parents are in order, so saving, loading and saving again must
    // change nothing.
    EXPECT_EQ(text(saved()), text(first));
    EXPECT_EQ(dataNames(first).size(), 6u);
}

TEST_F(StoredFormTest, TextureTableKeepsEachPictureOnce)
{
    const QString picture = base64Image(false, 10);
    auto *t1 = static_cast<AniActionTexture *>(add(AniKindTexture, 0, {nodes[0]}));
    auto *t2 = static_cast<AniActionTexture *>(add(AniKindTexture, 0, {nodes[1]}));
    auto *t3 = static_cast<AniActionTexture *>(add(AniKindTexture, 0, {nodes[2]}));
    t1->setContent(picture);
    t2->setContent(picture);
    t3->setContent(base64Image(false, 200));
    const Json::Value d = saved();
    ASSERT_TRUE(d["Texture"].isObject());
    // Three textures need two entries, since the first two show the same picture. The entries are
    // keyed by contentKey of the picture, a text of 32 characters.
    EXPECT_EQ(d["Texture"].size(), 2u);
    const std::string digest = AniActionTexture::contentKey(picture).toStdString();
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(d["Texture"][digest].asString(), picture.toStdString());
    // The key frame holds the key in place of the picture, so the large text is stored once
    // however many actions use it.
    EXPECT_EQ(d["Data"][0]["mapKeyFrameData"][0]["data"]["content"].asString(), digest);
    EXPECT_EQ(d["Data"][1]["mapKeyFrameData"][0]["data"]["content"].asString(), digest);

    // The id is copied because reload clears the document, after which t2 must not be used.
    const uint32_t second = t2->id();
    ASSERT_TRUE(reload(d));
    auto *read = dynamic_cast<AniActionTexture *>(doc->action(second));
    ASSERT_NE(read, nullptr);
    // content() gives the picture found through the table, while the key frame keeps the short key
    // it was stored with.
    EXPECT_EQ(read->content(), picture);
    EXPECT_EQ(read->firstKeyFrame().data["content"].asString(), digest);
}

TEST_F(StoredFormTest, PictureOfAGroupIsNotWrittenToTheTable)
{
    // A stored texture action marked as a group: its key frames are not
    // written, so neither is its picture, and the text reads back alike.
    const Json::Value stored = parse(R"({"Version": 1, "Texture": {"0123": "QUJD"}, "Data": [
        {"strName": "g", "unID": 1, "bGroup": true, "aniType": 33, "bEnabled": true,
         "mapKeyFrameData": [{"time": 0, "data": {"content": "0123"}}, {"time": 100, "data": null}]}]})");
    ASSERT_TRUE(reload(stored));
    const Json::Value first = saved();
    // A null table and an empty one are both accepted; what matters is that the entry "0123" is
    // gone after the save.
    EXPECT_TRUE(first["Texture"].isNull() || first["Texture"].empty()) << text(first);
    ASSERT_TRUE(reload(first));
    EXPECT_EQ(text(saved()), text(first));
}

TEST_F(StoredFormTest, ContentMissingFromTheTableStaysAsStored)
{
    Json::Value d = parse(R"({"Version": 1, "Texture": {"0123": "QUJD"}, "Data": [
        {"strName": "t", "unID": 4, "aniType": 33, "bEnabled": true,
         "mapKeyFrameData": [{"time": 0, "data": {"content": "inplace"}}, {"time": 100, "data": null}]}]})");
    ASSERT_TRUE(reload(d));
    auto *t = dynamic_cast<AniActionTexture *>(doc->action(4));
    ASSERT_NE(t, nullptr);
    // The table knows just "0123", so looking up "inplace" finds nothing and the stored text
    // itself becomes the content. The load still succeeds.
    EXPECT_EQ(t->content(), QStringLiteral("inplace"));
}

TEST_F(StoredFormTest, EnvelopeSettingsAreReadAsStored)
{
    doc->setByPart(true);
    doc->setSkyData(parse(R"({"Sky": 2})"));
    doc->textToSpeechSettings().voice = "kept";
    // A bare array: the older layout, Version 0, settings untouched.
    ASSERT_TRUE(reload(parse(R"([{"m_strName": "c", "m_unID": 3, "m_aniType": 20, "m_bEnabled": true}])")));
    EXPECT_EQ(doc->version(), 0);
    EXPECT_TRUE(doc->isByPart());
    EXPECT_EQ(doc->skyData()["Sky"].asInt(), 2);
    EXPECT_EQ(doc->textToSpeechSettings().voice, QStringLiteral("kept"));

    // ByPart is accepted as a boolean and as a number. Unlike the bare array above, an object
    // without texttospeech sets the voice back to its default, while the sky data is kept in both
    // layouts.
    for (const char *text : {R"({"ByPart": true})", R"({"ByPart": 1})"}) {
        doc->setByPart(false);
        ASSERT_TRUE(reload(parse(text)));
        EXPECT_TRUE(doc->isByPart()) << text;
        EXPECT_EQ(doc->version(), 0) << "no Version";
        EXPECT_EQ(doc->textToSpeechSettings().voice, QStringLiteral("xiaoyan")) << "defaults without texttospeech";
        EXPECT_EQ(doc->skyData()["Sky"].asInt(), 2) << "kept without SkyData";
    }
    // The result is not needed: saving itself raises the version of the document, here from the 0
    // of the last load to 1.
    saved();
    EXPECT_EQ(doc->version(), 1);
}

TEST_F(StoredFormTest, NextIdFollowsTheLargestLoaded)
{
    ASSERT_TRUE(reload(parse(R"({"Data": [{"unID": 3, "aniType": 23}, {"unID": 7, "aniType": 23},
                                          {"unID": 5, "aniType": 23}]})")));
    // The largest id counts, not the last one read: 3, 7, 5 leads to 8, where following the final
    // entry would give 6.
    EXPECT_EQ(add(AniKindColor, 0)->id(), 8u);
    ASSERT_TRUE(reload(parse(R"({"Data": []})")));
    // An empty list starts the numbering afresh at 1, although the document had just reached 8.
    EXPECT_EQ(add(AniKindColor, 0)->id(), 1u);
    // The list index is the position in "Data".
    ASSERT_TRUE(reload(parse(R"({"Data": [{"unID": 9, "aniType": 23}, {"unID": 2, "aniType": 23}]})")));
    EXPECT_EQ(doc->action(9)->listIndex(), 0);
    EXPECT_EQ(doc->action(2)->listIndex(), 1);
    EXPECT_FALSE(doc->canUndo());
}

TEST_F(StoredFormTest, HighestIdDoesNotWrapTheCounter)
{
    // This is the largest 32-bit value, so adding one would wrap to 0. That id cannot be given
    // out, because a parent id of 0 means the top level; the loaded id itself is taken.
    ASSERT_TRUE(reload(parse(R"({"Data": [{"unID": 4294967295, "aniType": 23}]})")));
    const uint32_t fresh = add(AniKindColor, 0)->id();
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, 4294967295u);
}

TEST_F(StoredFormTest, DuplicateIdsKeepBothActions)
{
    ASSERT_TRUE(reload(parse(R"({"Data": [{"unID": 2, "aniType": 23, "strName": "first"},
                                          {"unID": 2, "aniType": 23, "strName": "second"},
                                          {"unID": 5, "aniType": 23, "strName": "other"}]})")));
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (AniAction *a : doc->allActions()) {
        names.insert(a->name().toStdString());
        ids.insert(a->id());
    }
    EXPECT_EQ(names, (std::set<std::string>{"first", "second", "other"}));
    // The first holder keeps 2 and the second needs a fresh id. It has to be above 5, which is
    // read later, so it becomes 6 and the next new action gets 7. Giving out 3 on the spot would
    // be unsafe whenever a later entry uses it.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(doc->action(2)->name(), QStringLiteral("first"));
    EXPECT_EQ(doc->action(6)->name(), QStringLiteral("second")) << "above every loaded id";
    EXPECT_EQ(add(AniKindColor, 0)->id(), 7u);
}

TEST_F(StoredFormTest, UnknownAndMissingKindsAreHandledPerObject)
{
    // A kind that is unknown, negative or not a number costs just that one object: the load
    // reports success and still reads the entry with id 5 behind them.
    ASSERT_TRUE(reload(parse(R"({"Data": [{"unID": 1, "aniType": 23},
                                          {"unID": 2, "aniType": 7},
                                          {"unID": 3, "aniType": -4},
                                          {"unID": 4, "aniType": "x"},
                                          {"unID": 5}]})")));
    EXPECT_NE(doc->action(1), nullptr);
    EXPECT_EQ(doc->action(2), nullptr);
    EXPECT_EQ(doc->action(3), nullptr);
    EXPECT_EQ(doc->action(4), nullptr);
    ASSERT_NE(doc->action(5), nullptr);
    EXPECT_EQ(doc->action(5)->aniType(), 0) << "a missing kind is 0, not the kind before it";
}

TEST_F(StoredFormTest, MalformedValueLeavesTheDocumentAsItWas)
{
    AniAction *before = add(AniKindColor, 0);
    before->setName("before");
    doc->textToSpeechSettings().voice = "mine";
    // The texts go wrong at different depths. The first two begin with an action that reads well,
    // so the load has to take back what it already built; others fail in the key frames, the
    // settings, the version or the older layout.
    const char *bad[] = {
        R"({"Data": [{"unID": 3, "aniType": 23}, {"unID": 4, "aniType": 23, "strName": [1]}]})",
        R"({"Data": [{"unID": 3, "aniType": 23}, 17]})",
        R"({"Data": [{"unID": "three", "aniType": 23}]})",
        R"({"Data": [{"unID": 3, "aniType": 23, "mapKeyFrameData": {"time": 1}}]})",
        R"({"Version": "one", "Data": []})",
        R"({"texttospeech": {"speed": "fast"}, "Data": []})",
        R"([{"m_strName": "c", "m_unID": -1, "m_aniType": 20}])",
    };
    for (const char *text : bad) {
        observer.events.clear();
        // loadDocument is called without the clearing that reload does, since the point is that
        // the action and voice from before the call survive.
        EXPECT_FALSE(doc->loadDocument(parse(text))) << text;
        const std::vector<AniAction *> all = doc->allActions();
        ASSERT_EQ(all.size(), 1u) << text;
        EXPECT_EQ(all[0], before) << text;
        EXPECT_EQ(doc->textToSpeechSettings().voice, QStringLiteral("mine")) << text;
        // Whatever was announced as added was announced as removed again.
        int added = 0, removed = 0;
        for (const std::string &e : observer.events) {
            // rfind with position 0 tests whether the event starts with the prefix, and the result
            // counts as 0 or 1. The totals may be above zero, but they must match.
            added += e.rfind("added:", 0) == 0;
            removed += e.rfind("removed:", 0) == 0;
        }
        EXPECT_EQ(added, removed) << text;
    }
    // A refused load must not use up ids either: the texts contain 3 and 4, yet the next action
    // follows directly on the one that was there.
    EXPECT_EQ(add(AniKindColor, 0)->id(), before->id() + 1);
}

TEST_F(StoredFormTest, OlderSubtitleAndCameraKeysAreConverted)
{
    const Json::Value old = parse(R"([
        {"m_strName": "sub", "m_unID": 1, "m_parentID": 0, "m_aniType": 27, "m_bEnabled": true,
         "m_vecRelationNode": "", "m_mapKeyFrameTrans": [
            {"time": 1000, "text": "hello", "position": "10,20,0", "color": 255, "fontSize": 24},
            {"time": 3000}]},
        {"m_strName": "cam", "m_unID": 2, "m_aniType": 20, "m_bEnabled": true, "m_mapKeyFrameTrans": [
            {"time": 0, "rate": 0, "amplitude": 5, "locationTransform": "1,2,3,1,0,0,0,0,1"},
            {"time": 2000, "rate": 2, "amplitude": 50, "twinkleCount": 30, "dir": "0,0,1"}]},
        {"m_strName": "dim", "m_unID": 3, "m_aniType": 28, "m_bEnabled": true, "m_mapKeyFrameTrans": [
            {"time": 0, "content": "w", "lineWidth": 3, "ptList": [{"position": "0,0,0"}]}, {"time": 10}]},
        {"m_strName": "logo", "m_unID": 4, "m_aniType": 32, "m_bEnabled": true, "m_mapKeyFrameTrans": [
            {"time": 0, "content": "QUJD", "locationTransform": "0.1,0.9,0,120.7,40.2,0,0,0,1"}, {"time": 10}]},
        {"m_strName": "move", "m_unID": 5, "m_aniType": 2, "m_bEnabled": true, "m_isSmooth": 1,
         "m_mapRandomValue": "2:30.00,4:0.50", "m_vecRelationNode": "1,,2", "m_orderType": 3, "m_vecOrder": "1,0",
         "m_mapKeyFrameTrans": [{"time": 0, "pivot": "0,0,0,0,1,0,0,0,1"}, {"time": 500, "pivot": "0,0,5,0,1,0,0,0,1"}]}
    ])");
    ASSERT_TRUE(reload(old));
    auto *sub = dynamic_cast<AniActionSubtitle *>(doc->action(1));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->content(), QStringLiteral("hello"));
    // The older position has three parts, the new one two: "10,20,0" becomes "10,20". The text and
    // the font size carry over, and speech stays off as the old record does not mention it.
    EXPECT_EQ(sub->firstKeyFrame().data["pos"].asString(), "10,20");
    EXPECT_EQ(sub->fontSize(), 24);
    EXPECT_FALSE(sub->isText2Speech());
    EXPECT_EQ(sub->endTime(), 3000u);

    AniAction *cam = doc->action(2);
    ASSERT_NE(cam, nullptr);
    // Both references point into the key frames of cam, so the action must not be changed while
    // they are in use.
    const Json::Value &still = cam->firstKeyFrame().data;
    // A rate of 0 means that the camera does not orbit, so no orbit values are written even though
    // this key has an amplitude of 5. The location is kept as it was.
    EXPECT_FALSE(still.isMember("CameraHeight"));
    EXPECT_FALSE(still.isMember("CameraSpeed"));
    EXPECT_FALSE(still.isMember("CameraDir"));
    EXPECT_EQ(still["locationTransform"].asString(), "1,2,3,1,0,0,0,0,1");
    const Json::Value &orbit = cam->lastKeyFrame().data;
    // With a rate of 2 the older names are mapped: amplitude 50 becomes the height, twinkleCount
    // 30 the speed, and dir the direction.
    EXPECT_EQ(orbit["CameraHeight"].asInt(), 50);
    EXPECT_EQ(orbit["CameraSpeed"].asInt(), 30);
    EXPECT_EQ(orbit["CameraDir"].asString(), "0,0,1");

    auto *dim = dynamic_cast<AniActionDim *>(doc->action(3));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->content(), QStringLiteral("w"));
    EXPECT_EQ(dim->lineWidth(), 3);
    // The old record gives neither an effect time nor a twinkle colour, so these are the values a
    // dimension falls back to.
    EXPECT_EQ(dim->effectTime(), 1000);
    EXPECT_EQ(dim->twinkleColor(), vgx::CColor::Yellow);
    EXPECT_EQ(dim->points().size(), 1u);

    auto *logo = dynamic_cast<AniActionLogo *>(doc->action(4));
    ASSERT_NE(logo, nullptr);
    // The logo packs two things into its transform: the first numbers are the position, the fourth
    // and fifth the size. The size is cut to whole pixels, 120.7 to 120 and 40.2 to 40; rounding
    // would have given 121.
    EXPECT_EQ(logo->size(), QSize(120, 40));
    EXPECT_NEAR(logo->position().x, 0.1f, 1e-6f);

    auto *move = dynamic_cast<AniActionTransfrom *>(doc->action(5));
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->isSmooth());
    // "2:30.00,4:0.50" is a list of pairs, each with a key before the colon and a value behind it,
    // and so gives two entries.
    EXPECT_EQ(move->randomValues().size(), 2u);
    EXPECT_EQ(move->orderType(), 3);
    EXPECT_EQ(move->vecOrder(), (std::vector<int32_t>{1, 0}));
    ASSERT_EQ(move->relatedNodes().size(), 2u) << "the empty part names no node";
    // Index 1 holds node 2 because the gap in "1,,2" is skipped and takes no place in the list.
    EXPECT_EQ(aniObjectId(move->relatedNodes()[1].get()), 2u);
    EXPECT_EQ(move->keyFrameCount(), 2);
}

TEST_F(StoredFormTest, OlderKeysFindElementsByKeyText)
{
    doc->setKeyTextModel(true);
    // Only the node map's key texts count here; give none and nothing links.
    ASSERT_TRUE(reload(parse(R"([{"m_strName": "c", "m_unID": 1, "m_aniType": 23, "m_bEnabled": true,
                                   "m_vecRelationNode": "0,1"}])")));
    // In this mode "0,1" is read as two key texts. Nodes with the ids 0 and 1 do exist, but they
    // must not be linked by number.
    EXPECT_TRUE(doc->action(1)->relatedNodes().empty());
    doc->setKeyTextModel(false);
}

// The stored text of a new animation's document: one camera action in the
// older layout.
Json::Value defaultDocument()
{
    return parse(R"([{"m_aniType": 20, "m_bEnabled": true, "m_bGroup": false, "m_bLoop": false,
                      "m_bRecp": false, "m_mapKeyFrameTrans": null, "m_parentID": 0,
                      "m_strName": "相机动画", "m_unID": 1, "m_vecRelationNode": ""}])");
}

TEST_F(StoredFormTest, DefaultDocumentOfANewAnimationDecodes)
{
    const QString text = encodeAnimationDocument(defaultDocument());
    EXPECT_LE(text.size(), 400);
    Json::Value read;
    ASSERT_TRUE(decodeAnimationDocument(text, read));
    EXPECT_EQ(read, defaultDocument());
    ASSERT_TRUE(reload(read));
    AniAction *camera = doc->cameraAction();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->name(), QString::fromUtf8("相机动画"));
    EXPECT_EQ(camera->id(), 1u);
    // A null key frame list is a valid action without key frames, not a broken one. Its stored id
    // of 1 counts as taken, so the next action gets 2.
    EXPECT_EQ(camera->keyFrameCount(), 0);
    EXPECT_TRUE(camera->isEnabled());
    EXPECT_EQ(add(AniKindColor, 0)->id(), 2u);
}

TEST_F(StoredFormTest, DecodeRefusesWhatIsNoDocument)
{
    // The value starts out with a member of its own, so the loop can show that a refused text
    // leaves the caller's value untouched.
    Json::Value value = parse(R"({"kept": true})");
    // Each text fails one stage later than simple emptiness: it is not base64, is base64 but not
    // gzip, unpacks to JSON that is cut off, or unpacks to nothing.
    const QString cases[] = {
        QString(),
        QStringLiteral("not base64 at all!"),
        QString::fromLatin1(QByteArray("short").toBase64()),
        QString::fromLatin1(gzipCompress("{\"a\": [1, 2").toBase64()),
        QString::fromLatin1(gzipCompress("").toBase64()),
    };
    for (const QString &text : cases) {
        EXPECT_FALSE(decodeAnimationDocument(text, value)) << text.left(40).toStdString();
        EXPECT_EQ(value, parse(R"({"kept": true})"));
    }
    // Comments are allowed, as the library's reader allows them.
    ASSERT_TRUE(decodeAnimationDocument(
        QString::fromLatin1(gzipCompress("// note\n{\"Data\": null}").toBase64()), value));
    EXPECT_TRUE(value.isMember("Data"));
}

// What the writer gives, the reader takes: a document past the reader's
// cap is refused when it is written, and the text is compact.
TEST_F(StoredFormTest, WriterAndReaderAgreeOnTheCap)
{
    const qint64 quote = 4; // ["…"]
    // The brackets and the two quotes take 4 bytes, so the first case lands exactly on the cap and
    // must still pass; one more x is too much.
    const struct { const char *name; qint64 textBytes; bool fits; } cases[] = {
        {"just under the cap", kMaxAnimationDocumentBytes - quote, true},
        {"one byte over", kMaxAnimationDocumentBytes - quote + 1, false},
        {"twice the cap", 2 * kMaxAnimationDocumentBytes, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value document(Json::arrayValue);
        document.append(std::string(size_t(c.textBytes), 'x'));
        // Starts with the opposite of the expected answer, so the test also fails if the writer
        // leaves the flag alone in either case.
        bool tooLarge = !c.fits;
        const QString text = encodeAnimationDocument(document, &tooLarge);
        EXPECT_EQ(tooLarge, !c.fits);
        EXPECT_EQ(text.isEmpty(), !c.fits);
        Json::Value read;
        // A refused document comes back as empty text, and empty text does not decode, so reader
        // and writer give the same answer for each size.
        EXPECT_EQ(decodeAnimationDocument(text, read), c.fits);
        if (c.fits) {
            EXPECT_EQ(read[0].asString().size(), size_t(c.textBytes));
        }
    }
    Json::Value nested = parse(R"({"a": [1, {"b": 2}], "c": "d"})");
    const QByteArray json = gzipUncompress(QByteArray::fromBase64(encodeAnimationDocument(nested).toLatin1()), 1 << 20);
    // The compact form has no spaces or line breaks between its parts.
    EXPECT_EQ(json, QByteArray(R"({"a":[1,{"b":2}],"c":"d"})"));
}

// An open has a budget of key frames and of the values it builds, checked
// on the text before anything is built: past it the document is refused
// with the reason, and the writer refuses it too. Honest documents open.
TEST_F(StoredFormTest, OpeningPastTheBudgetIsRefused)
{
    // Joins the copies with commas and puts none before the first, which keeps the result valid
    // inside brackets. The reserve counts one byte per comma, since these strings are long.
    auto repeated = [](const std::string &unit, qint64 times) {
        std::string out;
        out.reserve(size_t(times) * (unit.size() + 1));
        for (qint64 k = 0; k < times; ++k)
            out += (k ? "," : "") + unit;
        return out;
    };
    const qint64 frames = kMaxAnimationKeyFrames + 1;
    const struct {
        const char *name;
        std::string json;
        const char *reason; // nullptr: opens
    } cases[] = {
        {"key frames past the budget", R"({"Data":[{"mapKeyFrameData":[)" + repeated("{}", frames) + "]}]}", "关键帧"},
        {"key frames spread over actions",
         R"({"Data":[)" + repeated(R"({"mapKeyFrameData":[)" + repeated("{}", 1000) + "]}", frames / 1000 + 1) + "]}",
         "关键帧"},
        {"legacy key frames", R"({"Data":[{"m_mapKeyFrameTrans":[)" + repeated("{}", frames) + "]}]}", "关键帧"},
        {"behind a comment with a quote",
         R"({"Data":[{"mapKeyFrameData": /* " */ [)" + repeated("{}", frames) + "]}]}", "关键帧"},
        {"values past the budget", R"({"x":[)" + repeated("0", kMaxAnimationJsonValues + 1) + "]}", "数据项"},
        {"an honest document", R"({"Data":[{"mapKeyFrameData":[)" + repeated(R"({"time":1})", 1000) + "]}]}",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json = QByteArray::fromStdString(c.json);
        const QString stored = QString::fromLatin1(gzipCompress(json).toBase64());
        Json::Value read;
        QString refusal;
        const bool opened = decodeAnimationDocument(stored, read, &refusal);
        bool tooLarge = false;
        const QString written = encodeAnimationText(c.json, &tooLarge);
        // A case without a reason has to open and to be written, and ends here; the checks below
        // are for refusals.
        if (!c.reason) {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(refusal.isEmpty());
            EXPECT_FALSE(written.isEmpty());
            continue;
        }
        EXPECT_FALSE(opened);
        // The expected word tells the two budgets apart, so a document refused for the wrong
        // reason fails as well.
        EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.reason))) << refusal.toStdString();
        // Reading straight into the document has to apply the same limit as decoding to a value.
        EXPECT_FALSE(doc->loadStoredText(stored));
        EXPECT_TRUE(tooLarge);
        EXPECT_TRUE(written.isEmpty());
    }
}

// Every kind with its settings changed from the defaults.
class RoundTripTest : public StoredFormTest
{
protected:
    // Gives the actions settings that differ from a fresh one, because a member lost in saving or
    // loading goes unnoticed while it still has its default. Many values depend on the kind, so a
    // mix-up between actions shows too.
    void buildRichDocument()
    {
        doc->setByPart(true);
        doc->setSkyData(parse(R"({"Sky": 1, "ClrTopLeft": 4278190335, "SunDirX": 0.25})"));
        TTSSetting &tts = doc->textToSpeechSettings();
        tts.voice = "zh";
        tts.speed = 900;
        tts.volume = 70;

        AniAction *group = addGroup("组");
        for (int kind = AniKindPosition; kind <= AniKindPath; ++kind) {
            auto *t = static_cast<AniActionTransfrom *>(add(kind, 100u * uint32_t(kind), {nodes[0], nodes[1]},
                                                            group->id()));
            // The key is placed at the end time the new action already has, so the changed
            // transform is part of its last key frame.
            t->setTransformKey(moveKey(t->endTime(), {1.5f, -2.25f, 3}, 0.75f, {1, 2, 0.5f}));
            t->setSmooth(kind % 2 == 0);
            t->setAutoDir(kind == AniKindPath);
            t->setRandomValues({{2, 30.0f}, {4, 0.5f}});
            t->setOrderType(kind);
            // The order is reversed against the two related nodes, so it differs from their plain
            // sequence.
            t->setVecOrder({1, 0});
        }
        AniAction *camera = add(AniKindCamera, 0);
        camera->setLoop(true);
        for (int kind : {AniKindFadeIn, AniKindFadeOut, AniKindColor, AniKindTwinkle, AniKindJitter, AniKindGrow}) {
            AniAction *a = add(kind, 250, {nodes[2]});
            // Ping-pong is on for the colour action alone and twinkle alone is disabled, so both
            // states of each flag pass through the stored form.
            a->setPingPong(kind == AniKindColor);
            a->setEnabled(kind != AniKindTwinkle);
            a->setName(QString::fromUtf8("动作 %1").arg(kind));
        }
        auto *sub = static_cast<AniActionSubtitle *>(add(AniKindSubtitle, 600));
        // Quotes, a line break, a tab and Chinese text make the content depend on correct
        // escaping.
        sub->setContent(QString::fromUtf8("第一段字幕 \"quoted\"\n\t"));
        sub->setBackgroundColor(vgx::CColor(1, 2, 3, 40));
        sub->setEffectType(3);
        sub->setPosition(vgx::CVec2f(0.125f, 0.875f));
        sub->setSpeech(true, false);
        for (int kind : {AniKindDistanceDim, AniKindAngleDim, AniKindTextDim}) {
            auto *dim = static_cast<AniActionDim *>(add(kind, 0));
            dim->setPoints({{0, 0, 0}, {1000.5f, 2, 3}, {0, 0, 250}});
            dim->setContent(kind == AniKindTextDim ? QStringLiteral("note") : QString());
            dim->setTwinkle(true);
            dim->setFadeInOut(true);
            dim->setLineWidth(2);
            dim->setTwinkleColor(vgx::CColor::Green);
        }
        for (int kind : {AniKindPicture, AniKindLogo}) {
            auto *logo = static_cast<AniActionLogo *>(add(kind, 0));
            // The kind serves as the image parameter, so the picture and the logo do not share the
            // same content.
            logo->setContent(base64Image(false, kind));
            logo->setSize(QSize(320, 45));
            logo->setPosition(vgx::CVec2f(0.5f, 0.25f));
        }
        auto *t1 = static_cast<AniActionTexture *>(add(AniKindTexture, 0, {nodes[0]}));
        t1->setContent(base64Image(false, 99));
        t1->setSpeed(70);
        t1->setScale(vgx::CVec2f(2, 3));
        auto *t2 = static_cast<AniActionTexture *>(add(AniKindTexture, 10, {nodes[1]}, group->id()));
        // The same picture as in the first texture, so this document also has an entry in the
        // table that two actions share, one of them inside the group.
        t2->setContent(base64Image(false, 99));
        auto *follow = static_cast<AniActionFollow *>(add(AniKindFollow, 0, {nodes[1]}));
        follow->setTargetNodeId(2);
    }
};

TEST_F(RoundTripTest, EveryKindReadsBackToTheSameText)
{
    buildRichDocument();
    const size_t count = doc->allActions().size();
    const QString first = encodeAnimationDocument(saved());
    // Saving must not alter the document or depend on anything that varies between two calls; the
    // comparison after the reload relies on this.
    EXPECT_EQ(encodeAnimationDocument(saved()), first) << "the same document, the same text";

    Json::Value read;
    ASSERT_TRUE(decodeAnimationDocument(first, read));
    // Compared as text, since numbers read back can have another signedness and would then differ
    // as values.
    EXPECT_EQ(text(read), text(saved()));
    ASSERT_TRUE(reload(read));
    EXPECT_EQ(doc->allActions().size(), count);
    const QString second = encodeAnimationDocument(saved());
    EXPECT_EQ(second, first);
    // Kept for review (and as a seed of the document fuzzer).
    QFile kept(testsupport::artifactPath(QStringLiteral("animation-document.json")));
    if (kept.open(QIODevice::WriteOnly | QIODevice::Truncate))
        kept.write(QByteArray::fromStdString(text(read)));

    // Every kind is in it.
    std::set<int> kinds;
    // Collected from the reloaded document, so a kind that was dropped on the way is missed here.
    for (AniAction *a : doc->allActions())
        kinds.insert(a->aniType());
    for (int kind : {0, 1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    EXPECT_TRUE(doc->isByPart());
    EXPECT_EQ(doc->textToSpeechSettings().volume, 70);
}

TEST_F(RoundTripTest, TheStoredTextIsWrittenStraightFromTheDocument)
{
    buildRichDocument();
    expectStoredTextIsJsonCppsText();
    // Names, texts and key frame values that need escaping or exact digits.
    AniAction *odd = add(AniKindColor, 0, {nodes[0], nodes[2]});
    odd->setName(QString::fromUtf8("引号 \"x\" 反斜杠 \\ 制表\t 换行\n \x01 \xf0\x9f\x98\x80"));
    Json::Value data(Json::objectValue);
    // The values are picked for how they are printed: 0.1 needs rounding to its short form, 100.0
    // must stay a real number, 1e-7 and 1e21 call for an exponent, and negative zero must keep its
    // sign.
    data["angle"] = 0.1;
    data["whole"] = 100.0;
    data["tiny"] = 1e-7;
    data["huge"] = 1e21;
    data["negativeZero"] = -0.0;
    // Widened to double, 0.3f is about 0.30000001192, not 0.3, so it takes many digits to read
    // back as the same number.
    data["fromFloat"] = double(0.3f);
    // The two ends of the 64-bit range: the first does not fit a signed integer, the second does
    // not fit an unsigned one, and neither fits a double exactly together with its neighbours.
    data["big"] = Json::UInt64(UINT64_MAX);
    data["low"] = Json::Int64(INT64_MIN);
    // The string contains a zero character, so a writer that stops at the first zero byte would
    // lose the b.
    data["list"] = parse(R"([1, [], {}, "a\u0000b", null, true])");
    data["文字"] = "第 2 段\r\n";
    odd->setKeyFrame(KeyFrame(40, data));
    // An empty object is not the same as null and has to be written as {}.
    odd->setKeyFrame(KeyFrame(80, Json::Value(Json::objectValue)));
    odd->setVecOrder({-3, 0, 12});
    // A group keeps no key frames in the stored form.
    AniAction *group = addGroup(QString());
    group->setKeyFrame(KeyFrame(5, data));
    expectStoredTextIsJsonCppsText();
    // The value read back from the text writes the same text again.
    Json::Value read;
    ASSERT_TRUE(decodeAnimationDocument(doc->encodedDocument(), read));
    ASSERT_TRUE(reload(read));
    EXPECT_EQ(encodeAnimationDocument(saved()), encodeAnimationDocument(read));
    expectStoredTextIsJsonCppsText();
    // Starts as true so that the check below proves that the writer clears the flag.
    bool tooLarge = true;
    EXPECT_FALSE(doc->encodedDocument(&tooLarge).isEmpty());
    EXPECT_FALSE(tooLarge);
}

TEST_F(RoundTripTest, DecodedTextGivesTheValueBack)
{
    buildRichDocument();
    const Json::Value document = saved();
    Json::Value read;
    ASSERT_TRUE(decodeAnimationDocument(encodeAnimationDocument(document), read));
    EXPECT_EQ(text(read), text(document));
    // A null value gives empty text rather than a packed "null".
    EXPECT_EQ(encodeAnimationDocument(Json::Value()), QString());
}

// Reading a stored text straight into the document, or loading a value
// that gives up its key frames, gives what decoding the text and loading the
// value give: the same answer, the same document (its text)
// and the same announcements, also for texts the straight reader hands on
// to the general one.
class StoredTextTest : public RoundTripTest
{
protected:
    // What one way of loading leaves behind: its answer, the document written out again, and the
    // announcements in their order.
    struct Outcome
    {
        bool loaded;
        QString text;
        std::vector<std::string> events;
    };
    // Puts the document into the same state before each way of loading. The events are cleared
    // last, so those caused by emptying the document are not counted.
    template <class Read>
    Outcome readInto(Read read)
    {
        doc->clear();
        doc->rebuildNodeMap(nodes);
        observer.events.clear();
        const bool loaded = read();
        return {loaded, doc->encodedDocument(), observer.events};
    }
    void expectBothWaysAlike(const QString &stored, const char *name)
    {
        SCOPED_TRACE(name);
        // This way is the yardstick for the other two. A text that does not decode stops at the
        // first half, and loaded is then false just as after a failed load.
        const Outcome general = readInto([&] {
            Json::Value value;
            return decodeAnimationDocument(stored, value) && doc->loadDocument(value);
        });
        const Outcome straight = readInto([&] { return doc->loadStoredText(stored); });
        // The value is handed over with std::move, so the document may take parts out of it; it is
        // not used afterwards.
        const Outcome moved = readInto([&] {
            Json::Value value;
            return decodeAnimationDocument(stored, value) && doc->loadDocument(std::move(value));
        });
        EXPECT_EQ(moved.loaded, general.loaded);
        EXPECT_EQ(moved.text, general.text);
        EXPECT_EQ(moved.events, general.events);
        EXPECT_EQ(straight.loaded, general.loaded);
        EXPECT_EQ(straight.text, general.text);
        EXPECT_EQ(straight.events, general.events);
        // Reports the first event that differs, which is easier to read than two long lists. The
        // shorter length is the limit, as one list may have ended early.
        for (size_t i = 0; i < std::min(straight.events.size(), general.events.size()); ++i)
            if (straight.events[i] != general.events[i]) {
                ADD_FAILURE() << i << ": " << straight.events[i] << " against " << general.events[i];
                break;
            }
    }
    static QString packed(const std::string &json) { return encodeAnimationText(json); }
};

TEST_F(StoredTextTest, ReadsAsDecodingAndLoadingTheValue)
{
    buildRichDocument();
    AniAction *odd = add(AniKindColor, 0, {nodes[0], nodes[2]});
    odd->setName(QString::fromUtf8("引号 \"x\" 反斜杠 \\ 制表\t \x01 \xf0\x9f\x98\x80"));
    Json::Value data(Json::objectValue);
    data["angle"] = 0.1;
    data["big"] = Json::UInt64(UINT64_MAX);
    // 2.5e-320 lies below the normal range of a double, where a number reader can easily drop it
    // to zero.
    data["list"] = parse(R"([1, [], {}, "a\u0000b", null, true, 2.5e-320])");
    odd->setKeyFrame(KeyFrame(40, data));
    const QString stored = doc->encodedDocument();
    const Json::Value value = saved();
    Json::StreamWriterBuilder indented;
    indented["emitUTF8"] = true;
    // No case states whether it should load; it is enough that the three ways agree, in refusing
    // too. The unusual ones test the order of reading: a picture table that follows the actions
    // using it, a list or member given twice, and text behind the end of the document.
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"the stored text", stored},
        {"the indented text of older files", packed(Json::writeString(indented, value))},
        {"with a comment", packed("// note\n" + Json::writeString(indented, value))},
        {"unknown and missing kinds", packed(R"({"Data": [{"unID": 1, "aniType": 23}, {"unID": 2, "aniType": 7},
            {"unID": 3, "aniType": -4}, {"unID": 4, "aniType": "x"}, {"unID": 5}]})")},
        {"ids given twice and none", packed(R"({"Data": [{"unID": 2, "aniType": 23, "strName": "first"},
            {"unID": 2, "aniType": 23, "strName": "second"}, {"aniType": 23}, {"unID": 5, "aniType": 23}]})")},
        // Members one object has and the next lacks, in either order.
        {"members coming and going", packed(R"({"Data": [
            {"unID": 1, "aniType": 3, "axis": "0,1,0", "isSmooth": 1, "strName": "a",
             "mapKeyFrameData": [{"time": 0, "data": {"pivot": "1,2,3,0,1,0,0,0,1"}}, {"time": 90, "data": null}]},
            {"unID": 2, "aniType": 3, "strName": "b"},
            {"unID": 3, "aniType": 23, "bLoop": true, "mapKeyFrameData": [{"time": 5}, {"data": {"color": 7}}]},
            {"unID": 4, "aniType": 23, "mapKeyFrameData": null},
            {"unID": 5, "aniType": 23, "mapKeyFrameData": [{"time": 1, "data": 3}, 4]},
            {"unID": 6, "aniType": 23, "mapKeyFrameData": "none"}]})")},
        {"pictures from the table after the list", packed(R"({"Data": [
            {"strName": "t", "unID": 4, "aniType": 33, "bEnabled": true,
             "mapKeyFrameData": [{"time": 0, "data": {"content": "0123"}}, {"time": 100, "data": null}]},
            {"strName": "u", "unID": 5, "aniType": 33,
             "mapKeyFrameData": [{"time": 0, "data": {"content": "inplace"}}]},
            {"strName": "after", "unID": 6, "aniType": 23}],
            "Texture": {"0123": "QUJD"}, "Version": 1})")},
        {"the older layout", packed(R"([{"m_aniType": 20, "m_bEnabled": true, "m_strName": "相机动画", "m_unID": 1}])")},
        {"no list", packed(R"({"Version": 1, "ByPart": 1})")},
        {"a list that is no list", packed(R"({"Data": {"unID": 1}})")},
        {"a list given twice", packed(R"({"Data": [{"unID": 1, "aniType": 23}], "Data": []})")},
        {"an object member given twice", packed(R"({"Data": [{"unID": 1, "aniType": 23, "unID": 3}]})")},
        {"empty", packed("{}")},
        {"text after the document", packed(R"({"Data": [{"unID": 3, "aniType": 23}]} trailing)")},
    };
    for (const auto &c : cases)
        expectBothWaysAlike(c.text, c.name);
}

TEST_F(StoredTextTest, WhatDoesNotReadLeavesTheDocumentAsItWas)
{
    AniAction *before = add(AniKindColor, 0);
    before->setName("before");
    doc->textToSpeechSettings().voice = "mine";
    // The written text stands for the whole state of the document, so each refused load can be
    // checked with one comparison.
    const QString kept = doc->encodedDocument();
    // The last two texts are no JSON at all, an unclosed list and an empty text. The others decode
    // and fail only when the document reads them, some after a first action has already been read.
    const char *bad[] = {
        R"({"Data": [{"unID": 3, "aniType": 23}, {"unID": 4, "aniType": 23, "strName": [1]}]})",
        R"({"Data": [{"unID": 3, "aniType": 23}, 17]})",
        R"({"Data": [{"unID": "three", "aniType": 23}]})",
        R"({"Data": [{"unID": 3, "aniType": 23, "mapKeyFrameData": {"time": 1}}]})",
        R"({"Data": [{"unID": 3, "aniType": 23, "mapKeyFrameData": [{"time": -1, "data": null}]}]})",
        R"({"Data": [{"unID": 3, "aniType": 33, "mapKeyFrameData": [{"time": "x"}]}], "Texture": {"a": "b"}})",
        R"({"Version": "one", "Data": []})",
        R"({"texttospeech": {"speed": "fast"}, "Data": []})",
        R"([{"m_strName": "c", "m_unID": -1, "m_aniType": 20}])",
        R"({"Data": [{"unID": 3, "aniType": 23}, {"unID": 4, "aniType": 23})",
        "",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        observer.events.clear();
        EXPECT_FALSE(doc->loadStoredText(packed(text)));
        Json::Value value;
        // Texts that do not decode have no value to load, so this second attempt is left out for
        // them.
        if (decodeAnimationDocument(packed(text), value)) {
            EXPECT_FALSE(doc->loadDocument(std::move(value)));
        }
        const std::vector<AniAction *> all = doc->allActions();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], before);
        EXPECT_EQ(doc->encodedDocument(), kept);
        int added = 0, removed = 0;
        for (const std::string &e : observer.events) {
            added += e.rfind("added:", 0) == 0;
            removed += e.rfind("removed:", 0) == 0;
        }
        // The events cover both attempts, the straight one and the one by value, and each has to
        // take back what it announced.
        EXPECT_EQ(added, removed);
    }
    // These two are passed in without packing, so they fail before there is any JSON to read.
    EXPECT_FALSE(doc->loadStoredText(QStringLiteral("not base64 at all!")));
    EXPECT_FALSE(doc->loadStoredText(QString()));
    EXPECT_EQ(doc->encodedDocument(), kept);
}

} // namespace
