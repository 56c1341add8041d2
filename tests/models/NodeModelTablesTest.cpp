/*
 * Checks the helpers that count, sort, delete and mark rows in the node model tables, plus two
 * free functions that vet file ids and measure model files on disk. The table tests share a
 * fixture that opens a fresh project and empties the tables involved, then builds catalogs, files,
 * versions and animations row by row with ids chosen by the test. Rows link upward by id:
 * animation to version, version to file, file to catalog, catalog to parent. The last two tests
 * need no project and run without the fixture.
 */
#include "NodeModelFiles.h"

#include "ProjectFixture.h"
#include "TempDir.h"

#include <MirelProject.h>

#include <QSet>

#include <gtest/gtest.h>

namespace {

class NodeModelTablesTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // Must run before the loop below, because table() goes through project(). In that loop
        // change_log is cleared last, so anything logged by the earlier clears goes as well.
        createAndOpen();
        // Start from empty tables (the template holds the sample building).
        for (const char *t : {"quillon", "node_model_file_history", "node_model_file", "node_model_catalog", "change_log"})
            table(t).clear();
    }
    QVTTable table(const char *name) { return project()->table(QString::fromLatin1(name)); }
    // A parent of 0 leaves parent_id unset, which makes the catalog a root. The parent is not
    // checked, so a test can name one that doesn't exist.
    quint64 catalog(quint64 id, quint64 parent)
    {
        QVariantMap v{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("c%1").arg(id)}};
        if (parent) v.insert(QStringLiteral("parent_id"), parent);
        return appendRow(table("node_model_catalog"), v).id64();
    }
    // Without an explicit fileId the file_id becomes ten times the row id, so file(10, 1) gets
    // "100". Tests that match versions to files rely on this or pass their own value.
    quint64 file(quint64 id, quint64 catalogId, int order = 0, const QString &fileId = QString())
    {
        return appendRow(table("node_model_file"), {{QStringLiteral("id"), id},
                                                    {QStringLiteral("catalog_id"), catalogId},
                                                    {QStringLiteral("order_no"), order},
                                                    {QStringLiteral("file_id"), fileId.isEmpty() ? QString::number(id * 10) : fileId}})
            .id64();
    }
    // fileRow is the id of the node_model_file row, while fileId is the stored file_id string. A
    // version counts as current when that string equals the one on its file row.
    quint64 version(quint64 id, quint64 fileRow, const QString &fileId)
    {
        return appendRow(table("node_model_file_history"), {{QStringLiteral("id"), id},
                                                            {QStringLiteral("node_model_file_id"), fileRow},
                                                            {QStringLiteral("file_id"), fileId}})
            .id64();
    }
    quint64 animation(quint64 id, quint64 historyId)
    {
        return appendRow(table("quillon"), {{QStringLiteral("id"), id}, {QStringLiteral("node_model_history_id"), historyId}})
            .id64();
    }
};

} // namespace

TEST_F(NodeModelTablesTest, CountsIncludeEverySubCatalogAndSkipOrphans)
{
    catalog(1, 0);
    catalog(2, 1);
    catalog(3, 2);
    catalog(4, 0);
    catalog(5, 99); // under a missing parent
    file(10, 1);
    file(11, 3);
    file(12, 3);
    file(13, 5);
    file(14, 4);
    auto counts = NodeModelTables::catalogFileCounts(table("node_model_catalog"), table("node_model_file"));
    // Catalog 1 has one file of its own and two in catalog 3, reached through catalog 2, hence 3.
    EXPECT_EQ(counts.value(1), 3);
    EXPECT_EQ(counts.value(2), 2);
    EXPECT_EQ(counts.value(3), 2);
    EXPECT_EQ(counts.value(4), 1);
    // value() also gives 0 for a key that isn't there, so the contains() check after it is what
    // proves the orphan was left out rather than counted as empty.
    EXPECT_EQ(counts.value(5), 0);
    EXPECT_FALSE(counts.contains(5));

    // One more file deep down raises every catalog above it.
    file(15, 3);
    counts = NodeModelTables::catalogFileCounts(table("node_model_catalog"), table("node_model_file"));
    EXPECT_EQ(counts.value(1), 4);
    EXPECT_EQ(counts.value(2), 3);
    EXPECT_EQ(counts.value(3), 3);
    EXPECT_EQ(counts.value(4), 1);
}

TEST_F(NodeModelTablesTest, FilesByOrderLaterRowFirstAmongEquals)
{
    catalog(1, 0);
    file(10, 1, 2);
    file(11, 1, 1);
    file(12, 1, 2);
    file(13, 2, 0); // another catalog
    file(14, 1, 1);
    std::vector<quint64> ids;
    for (const QVTRecord &r : NodeModelTables::catalogFiles(table("node_model_file"), 1)) ids.push_back(r.id64());
    // Ascending order_no puts 14 and 11 (order 1) before 12 and 10 (order 2); within each pair the
    // row added later comes first.
    EXPECT_EQ(ids, (std::vector<quint64>{14, 11, 12, 10}));
}

TEST_F(NodeModelTablesTest, CurrentVersionAndAnimationBadge)
{
    catalog(1, 0);
    file(10, 1, 0, QStringLiteral("500"));
    version(20, 10, QStringLiteral("400")); // an older upload
    version(21, 10, QStringLiteral("500"));
    version(22, 10, QStringLiteral("500"));
    // Versions 21 and 22 both carry the file's current file_id "500"; the earlier row wins.
    // Version 20 is passed over because its "400" no longer matches.
    EXPECT_EQ(currentHistoryRecord(10).id64(), 21u);
    EXPECT_TRUE(currentHistoryRecord(99).isNull());
    // The same record is used for all three badge checks, so the answer has to come from the
    // animation table at the time of the call, not from the file row.
    const QVTRecord row = table("node_model_file").findByID64(10);
    EXPECT_FALSE(NodeModelTables::hasAnimation(row));
    animation(30, 20); // on the old version only
    EXPECT_FALSE(NodeModelTables::hasAnimation(row));
    animation(31, 21);
    EXPECT_TRUE(NodeModelTables::hasAnimation(row));
}

TEST_F(NodeModelTablesTest, DeletingACatalogTakesEverythingBelowIt)
{
    catalog(1, 0);
    catalog(2, 1);
    catalog(3, 2);
    catalog(4, 0); // a sibling that stays
    file(10, 1);
    file(11, 3);
    file(12, 4);
    version(20, 10, QStringLiteral("100"));
    version(21, 11, QStringLiteral("110"));
    version(22, 12, QStringLiteral("120"));
    animation(30, 20);
    animation(31, 21);
    animation(32, 22);
    QStringList deleted;
    // The callback receives the record of each file being removed, with file_id still readable.
    NodeModelTables::removeCatalog(table("node_model_catalog").findByID64(1),
                                   [&](const QVTRecord &f) { deleted << f.asString(QStringLiteral("file_id")); });
    // The list comparison is order-sensitive: the file of catalog 1 is reported before the one two
    // levels down in catalog 3. File 12 belongs to the sibling and must not be reported.
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("100"), QStringLiteral("110")}));
    // Collects the row ids as a set, so the checks below don't depend on the order rows are left
    // in.
    auto ids = [&](const char *t) {
        QSet<quint64> s;
        const QVTTable tt = table(t);
        for (int i = 0; i < tt.recordCount(); ++i) s.insert(tt.records(i).id64());
        return s;
    };
    EXPECT_EQ(ids("node_model_catalog"), QSet<quint64>{4});
    EXPECT_EQ(ids("node_model_file"), QSet<quint64>{12});
    EXPECT_EQ(ids("node_model_file_history"), QSet<quint64>{22});
    EXPECT_EQ(ids("quillon"), QSet<quint64>{32});

    // Called without a callback here. Removing the file takes its version and that version's
    // animation along, but leaves catalog 4 in place though it is now empty.
    NodeModelTables::removeFile(table("node_model_file").findByID64(12));
    EXPECT_TRUE(ids("node_model_file").isEmpty());
    EXPECT_TRUE(ids("node_model_file_history").isEmpty());
    EXPECT_TRUE(ids("quillon").isEmpty());
    EXPECT_EQ(ids("node_model_catalog"), QSet<quint64>{4});
}

TEST_F(NodeModelTablesTest, FinishedTranslationIsWrittenWithoutChangeLogRows)
{
    catalog(1, 0);
    file(10, 1, 0, QStringLiteral("700"));
    file(11, 1, 0, QStringLiteral("800"));
    version(20, 10, QStringLiteral("700"));
    // Drops whatever the setup rows logged, so the zero count checked below speaks for
    // markTranslated alone.
    table("change_log").clear();
    // Takes the file_id string, not a row id, and updates both the file row and the version that
    // carry "700". File 11 with "800" has to keep status 0.
    NodeModelTables::markTranslated(QStringLiteral("700"), QStringLiteral("bag-1"));
    const QVTRecord f = table("node_model_file").findByID64(10);
    EXPECT_EQ(f.asInteger(QStringLiteral("translate_status")), 1);
    EXPECT_EQ(f.asString(QStringLiteral("translate_file_id")), QStringLiteral("700"));
    const QVTRecord h = table("node_model_file_history").findByID64(20);
    EXPECT_EQ(h.asInteger(QStringLiteral("translate_status")), 1);
    EXPECT_EQ(h.asString(QStringLiteral("databag_id")), QStringLiteral("bag-1"));
    EXPECT_EQ(table("node_model_file").findByID64(11).asInteger(QStringLiteral("translate_status")), 0);
    EXPECT_EQ(table("change_log").recordCount(), 0);
    // The log records again afterwards.
    QVTRecord other = table("node_model_file").findByID64(11);
    other.setAsString(QStringLiteral("file_name"), QStringLiteral("x.obj"));
    // Guards against logging being left switched off after markTranslated: an ordinary edit must
    // still add rows.
    EXPECT_GT(table("change_log").recordCount(), 0);
}

TEST(NodeModelFileIds, OnlyDigitsNameFolders)
{
    struct Case {
        const char *id;
        bool ok;
    };
    // An id passes only if it is non-empty and all digits, which keeps separators, dots and signs
    // out of folder names. The last case is all digits too, but its 21 digits exceed what a
    // quint64 can hold.
    for (const Case &c : std::vector<Case>{{"100001", true}, {"0", true}, {"", false}, {"../1", false}, {"1/2", false},
                                           {"12a", false}, {"-5", false}, {"123456789012345678901", false}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isSafeModelFileId(QString::fromLatin1(c.id)), c.ok);
    }
}

TEST(NodeModelFileSize, GltfCountsTheBuffersAndPicturesItNames)
{
    testsupport::TempDir dir;
    // truck.bin is named as both buffer and image, one buffer is embedded as a data URI, gone.png
    // is never written, and one image has no uri at all.
    const QByteArray gltf = R"({"buffers":[{"uri":"truck.bin","byteLength":300},{"uri":"data:application/octet-stream;base64,AAAA"}],
        "images":[{"uri":"tex/Milk%20Truck.png"},{"uri":"truck.bin"},{"uri":"gone.png"},{"bufferView":0}]})";
    const QString model = dir.write(QStringLiteral("CesiumMilkTruck.gltf"), gltf);
    dir.write(QStringLiteral("truck.bin"), QByteArray(300, 'b'));
    dir.write(QStringLiteral("tex/Milk Truck.png"), QByteArray(5000, 'p'));
    dir.write(QStringLiteral("other.bin"), QByteArray(70, 'o')); // named by nobody
    // The .gltf itself plus 300 for truck.bin, counted once despite two mentions, plus 5000 for
    // the picture, found only if %20 is decoded to a space. The embedded buffer and the missing
    // picture add nothing, and neither does other.bin.
    EXPECT_EQ(modelFileSetSize(model), gltf.size() + 300 + 5000);

    // Any other model, and a .gltf that is no JSON, is its own size.
    EXPECT_EQ(modelFileSetSize(dir.write(QStringLiteral("a.obj"), "v 0 0 0\n")), 8);
    EXPECT_EQ(modelFileSetSize(dir.write(QStringLiteral("bad.gltf"), "not json")), 8);
    // file() only yields a path here and nothing is written to it, so a model that doesn't exist
    // measures 0 instead of failing.
    EXPECT_EQ(modelFileSetSize(dir.file(QStringLiteral("missing.gltf"))), 0);
}
