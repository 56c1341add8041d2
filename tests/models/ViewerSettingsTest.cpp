/*
 * Checks how a settings file changes the viewer's settings: keys found in the file are applied
 * over the current values, the rest stay. The settings are one object shared by the whole process,
 * so each test resets it before reading and again at the end; otherwise values would leak into the
 * next case. A table pairs file contents with the expected return value and a check of the
 * resulting state.
 */
#include "ViewerSettings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

TEST(ViewerSettings, FilesApplyOntoTheDefaults)
{
    struct Case {
        const char *name;
        const char *json; // null: no file at all
        // Expected result of read(). It tells whether the file could be read, not whether its text
        // made sense: malformed text gives true as well.
        bool read;
        std::function<void(const ViewerSettings &)> check;
    };
    const std::vector<Case> cases = {
        {"defaults", "", true,
         [](const ViewerSettings &s) {
             // An empty file is still a file, so the read succeeds and every default is left
             // standing.
             EXPECT_EQ(s.viewDir(), 9);
             EXPECT_EQ(s.background(), vgx::CColor(0, 0, 0, 150));
             EXPECT_EQ(s.lineColor(), vgx::CColor::Black);
             EXPECT_TRUE(s.ortho());
             EXPECT_EQ(s.height(), 800);
             EXPECT_FALSE(s.level());
             EXPECT_TRUE(s.isThumbnailOnly());
             EXPECT_EQ(s.imageName(), "model.png");
             EXPECT_TRUE(s.automaticallyCloseWindow());
             EXPECT_FALSE(s.showSceneBox());
             EXPECT_FALSE(s.outputMergeBoxJson());
         }},
        {"missing file", nullptr, false, [](const ViewerSettings &s) { EXPECT_EQ(s.viewDir(), 9); }},
        {"only ViewDir", "{\"ViewDir\": 3}", true,
         [](const ViewerSettings &s) {
             EXPECT_EQ(s.viewDir(), 3);
             EXPECT_TRUE(s.ortho());
             EXPECT_EQ(s.height(), 800);
         }},
        {"Level false clears Ortho", "{\"Ortho\": true, \"Level\": false}", true,
         [](const ViewerSettings &s) {
             // Level overrides the Ortho given in the same file. The key has to be present for
             // that: by default Level is false and Ortho nevertheless true.
             EXPECT_FALSE(s.ortho());
             EXPECT_FALSE(s.level());
         }},
        {"Level true keeps Ortho and ends thumbnail-only", "{\"Level\": true}", true,
         [](const ViewerSettings &s) {
             EXPECT_TRUE(s.ortho());
             EXPECT_FALSE(s.isThumbnailOnly());
         }},
        {"colours keep the low byte", "{\"Background\": {\"R\": 256, \"G\": 0, \"B\": 0, \"A\": 255}, \"lineColor\": {\"R\": 255, \"G\": 1, \"B\": 2, \"A\": 3}}", true,
         [](const ViewerSettings &s) {
             // 256 is 0x100, whose low byte is 0; the value is neither clamped to 255 nor refused.
             EXPECT_EQ(s.background(), vgx::CColor(0, 0, 0, 255));
             EXPECT_EQ(s.lineColor(), vgx::CColor(255, 1, 2, 3));
         }},
        {"duplicate ids", "{\"selectID\": [\"a\", \"a\", \"b\"], \"auxID\": [\"x\"]}", true,
         [](const ViewerSettings &s) {
             EXPECT_EQ(s.selectIds(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
             EXPECT_EQ(s.auxIds().size(), 1);
         }},
        {"not JSON", "ViewDir = 3", true, [](const ViewerSettings &s) { EXPECT_EQ(s.viewDir(), 9); }},
        {"cut short after a key", "{\"ViewDir\": 3, \"Height\": ", true,
         [](const ViewerSettings &s) {
             // Keys take effect as they are met, so ViewDir survives the broken end. Parsing the
             // whole text before applying anything would lose it.
             EXPECT_EQ(s.viewDir(), 3);
             EXPECT_EQ(s.height(), 800);
         }},
        {"wrong types and nulls keep the value", "{\"Height\": \"tall\", \"ViewDir\": null, \"ImageName\": 5, \"Background\": 7}", true,
         [](const ViewerSettings &s) {
             // A value of the wrong type is passed over by itself and does not turn into 0 or an
             // empty text.
             EXPECT_EQ(s.height(), 800);
             EXPECT_EQ(s.viewDir(), 9);
             EXPECT_EQ(s.imageName(), "model.png");
             EXPECT_EQ(s.background(), vgx::CColor(0, 0, 0, 150));
         }},
        {"every other key", "{\"Height\": 600, \"Thumbnial\": false, \"ImageName\": \"x.png\", \"AutomaticallyCloseWindow\": false, \"ShowSceneBox\": true, \"OutputMergeBoxJson\": true}", true,
         [](const ViewerSettings &s) {
             // The key "Thumbnial" is spelled as the reader expects it; correcting it here alone
             // would leave the setting at its default.
             EXPECT_EQ(s.height(), 600);
             EXPECT_FALSE(s.isThumbnailOnly());
             EXPECT_EQ(s.imageName(), "x.png");
             EXPECT_FALSE(s.automaticallyCloseWindow());
             EXPECT_TRUE(s.showSceneBox());
             EXPECT_TRUE(s.outputMergeBoxJson());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSettings &s = ViewerSettings::instance();
        s.reset();
        testsupport::TempDir dir;
        // Writes the file when there is text for it; with a null pointer only the path is formed,
        // so nothing exists there to read.
        const QString path = c.json ? dir.write(QStringLiteral("LUMORA/setting.json"), c.json)
                                    : dir.file(QStringLiteral("LUMORA/setting.json"));
        EXPECT_EQ(s.read(path.toStdString()), c.read);
        c.check(s);
    }
    ViewerSettings::instance().reset();
}

TEST(ViewerSettings, SecondReadAddsToTheIdSets)
{
    ViewerSettings &s = ViewerSettings::instance();
    s.reset();
    testsupport::TempDir dir;
    ASSERT_TRUE(s.read(dir.write(QStringLiteral("a.json"), "{\"selectID\": [\"a\"]}").toStdString()));
    ASSERT_TRUE(s.read(dir.write(QStringLiteral("b.json"), "{\"selectID\": [\"b\"]}").toStdString()));
    // Ids of both files are kept: replacing the set on each read would leave 1. A caller that
    // wants a fresh set has to call reset() first.
    EXPECT_EQ(s.selectIds().size(), 2);
    s.reset();
}
