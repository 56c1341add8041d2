/*
 * Checks the unpacking of a package, a ZIP archive with a manifest.json, into a folder that the
 * test makes first. Each test writes its package into a temporary directory, runs the analyser and
 * compares the result object, the error text or the files on disk. The cases run from a good
 * package through manifests lacking a usable model number to packages that must be refused with
 * nothing written. The last one unpacks onto a link that is already there.
 */
#include "QemtPackage.h"
#include "TempDir.h"
#include "ZipQemtAnalyser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::QemtEntries;
using testsupport::TempDir;

// Holds id 7 twice, an id given as text, a file the package lacks and a path leading upwards. The
// names must all come back, but the produced files shrink to a.qbp and b.qbp.
const QByteArray kManifest = R"({"modelNumber": 42,
  "elements": [{"id": 7, "name": "柱 C-7"}, {"id": "9007199254740993", "name": "梁"}, {"id": 7, "name": "柱 C-7b"}],
  "properties": ["X", "TVR"],
  "files": ["a.qbp", "b.qbp", "not-there.qbp", "../a.qbp"]})";

// A file that cannot be opened reads as empty, so callers compare with non-empty bytes to notice a
// missing one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ZipQemtAnalyser, UnpacksEveryEntryAndListsWhatTheManifestSays)
{
    TempDir dir;
    const QString package = dir.file("m.qemt");
    ASSERT_TRUE(testsupport::writeQemtPackage(
        package, {{"manifest.json", kManifest}, {"42.geo", QByteArray(70000, 'g')}, {"a.qbp", "A"}, {"b.qbp", "B"}}));
    ASSERT_TRUE(QDir().mkpath(dir.file("m")));
    ZipQemtAnalyser analyser;
    const std::unique_ptr<IQemtResult> result = analyser.unpack(package, dir.file("m"));
    ASSERT_TRUE(result) << analyser.errorText().toStdString();
    qint64 number = 0;
    ASSERT_TRUE(result->modelNumber(number));
    EXPECT_EQ(number, 42);
    const auto names = result->elementNames();
    // Elements are not merged by id: 7 appears twice and still counts as two of the three.
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0].second, QStringLiteral("柱 C-7"));
    // The id is 2^53 + 1; taken through a double it would turn into 9007199254740992.
    EXPECT_EQ(names[1].first, 9007199254740993LL) << "ids beyond a double's precision as text";
    EXPECT_EQ(result->properties(), (QStringList{"X", "TVR"}));
    // Only entries of the package, by their place in the folder.
    EXPECT_EQ(result->producedFiles(), (QStringList{dir.file("m/a.qbp"), dir.file("m/b.qbp")}));
    EXPECT_EQ(readAll(dir.file("m/42.geo")), QByteArray(70000, 'g'));
    EXPECT_EQ(readAll(dir.file("m/b.qbp")), QByteArray("B"));
}

TEST(ZipQemtAnalyser, AManifestWithoutModelNumberGivesNone)
{
    TempDir dir;
    // An absent, negative, fractional or textual number does not make the unpacking fail; just
    // modelNumber() reports false. The rounds share one folder, so each also overwrites the
    // manifest.json of the round before.
    for (const QByteArray &manifest : {QByteArray("{}"), QByteArray(R"({"modelNumber": -3})"),
                                       QByteArray(R"({"modelNumber": 1.5})"), QByteArray(R"({"modelNumber": "x"})")}) {
        ASSERT_TRUE(testsupport::writeQemtPackage(dir.file("p.qemt"), {{"manifest.json", manifest}}));
        QDir().mkpath(dir.file("p"));
        ZipQemtAnalyser analyser;
        const auto result = analyser.unpack(dir.file("p.qemt"), dir.file("p"));
        ASSERT_TRUE(result) << manifest.constData();
        qint64 number = 0;
        EXPECT_FALSE(result->modelNumber(number)) << manifest.constData();
    }
}

TEST(ZipQemtAnalyser, RefusesUnsafeOrDamagedPackagesBeforeWritingAnything)
{
    const struct {
        const char *label;
        QemtEntries entries;
        // Rows that are not about size pass -1. In the last row 2 + 5000 bytes of content exceed
        // the limit of 4000.
        qint64 limit;
    } cases[] = {
        {"folder part", {{"manifest.json", "{}"}, {"sub/x.png", "x"}}, -1},
        {"parent folder", {{"manifest.json", "{}"}, {"../x.png", "x"}}, -1},
        {"backslash", {{"manifest.json", "{}"}, {"..\\x.png", "x"}}, -1},
        {"dot dot", {{"manifest.json", "{}"}, {"..", "x"}}, -1},
        {"twice", {{"manifest.json", "{}"}, {"x.png", "x"}, {"x.png", "y"}}, -1},
        {"no manifest", {{"42.geo", "g"}}, -1},
        {"beyond the size limit", {{"manifest.json", "{}"}, {"42.geo", QByteArray(5000, 'g')}}, 4000},
    };
    for (const auto &c : cases) {
        TempDir dir;
        ASSERT_TRUE(testsupport::writeQemtPackage(dir.file("p.qemt"), c.entries)) << c.label;
        QDir().mkpath(dir.file("p"));
        ZipQemtAnalyser analyser;
        analyser.setMaxUnpackedSize(c.limit);
        EXPECT_FALSE(analyser.unpack(dir.file("p.qemt"), dir.file("p"))) << c.label;
        EXPECT_FALSE(analyser.errorText().isEmpty()) << c.label;
        // Most rows begin with a good manifest entry, so an analyser that wrote while still
        // checking would leave that file here.
        EXPECT_TRUE(QDir(dir.file("p")).isEmpty()) << c.label;
        // This is where "../x.png" would land when resolved from the folder p.
        EXPECT_FALSE(QFileInfo::exists(dir.file("x.png"))) << c.label;
    }

    // Not a ZIP archive at all, and a cut one.
    TempDir dir;
    QDir().mkpath(dir.file("p"));
    dir.write("plain.qemt", "just text");
    ASSERT_TRUE(testsupport::writeQemtPackage(dir.file("whole.qemt"),
                                              {{"manifest.json", "{}"}, {"42.geo", QByteArray(100000, 'g')}}));
    const QByteArray whole = readAll(dir.file("whole.qemt"));
    // A ZIP archive keeps its directory at the end, so the first half has lost it.
    dir.write("cut.qemt", whole.left(whole.size() / 2));
    for (const char *name : {"plain.qemt", "cut.qemt", "missing.qemt"}) {
        ZipQemtAnalyser analyser;
        EXPECT_FALSE(analyser.unpack(dir.file(name), dir.file("p"))) << name;
    }
}

TEST(ZipQemtAnalyser, AnEntryWrittenOverALinkReplacesTheLink)
{
    TempDir dir;
    QDir().mkpath(dir.file("p"));
    dir.write("outside.png", "keep");
    // Writing through this link would change outside.png, which lies beyond the target folder; the
    // checks below want that file intact and a plain file in the link's place.
    ASSERT_TRUE(QFile::link(dir.file("outside.png"), dir.file("p/x.png")));
    ASSERT_TRUE(testsupport::writeQemtPackage(dir.file("p.qemt"), {{"manifest.json", "{}"}, {"x.png", "new"}}));
    ZipQemtAnalyser analyser;
    ASSERT_TRUE(analyser.unpack(dir.file("p.qemt"), dir.file("p")));
    EXPECT_EQ(readAll(dir.file("outside.png")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(dir.file("p/x.png")).isSymLink());
    EXPECT_EQ(readAll(dir.file("p/x.png")), QByteArray("new"));
}

} // namespace
