/*
 * Checks how a project folder is opened as a DatabaseManager and how Int64Processor widens id
 * fields and supplies new ids. The manager tests work on real files: the fixture writes a good
 * project, and single tests then open, remove or spoil parts of it. The processor tests build
 * their models in memory and pass in their own id source, so the ids to expect are known exactly.
 */
#include "DatabaseManager.h"
#include "Int64Processor.h"
#include "ProjectFixture.h"
#include "TempDir.h"
#include "ZYVException.h"

#include <QFile>
#include <QSet>
#include <XSqlTable.h>

#include <gtest/gtest.h>

using namespace kernovatest;

namespace {

// Each test gets a fresh fixture with its own project under "files", so a test may delete files
// without touching the others.
class DatabaseManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { writeProjectFiles(dir.file("files"), buildProjectModel(1, "ws")); }
    testsupport::TempDir dir;
};

TEST_F(DatabaseManagerTest, FolderFormsAreFoundAlike)
{
    // The same folder is given plainly, with a trailing slash and with backslashes for all
    // separators.
    for (const QString &form : {dir.file("files"), dir.file("files") + "/", dir.file("files").replace('/', '\\')}) {
        SCOPED_TRACE(form.toStdString());
        EXPECT_TRUE(DatabaseManager::ProjectExists(form));
        EXPECT_TRUE(DatabaseManager::OpenProject(form) != nullptr);
    }
}

TEST_F(DatabaseManagerTest, MissingFilesGiveNoManager)
{
    // Removing the database alone is enough for the project to count as absent. Absent files give
    // a null manager, while files that are present but unreadable throw, as a later test shows.
    QFile::remove(dir.file("files/PXMProjectTemplate.db"));
    EXPECT_FALSE(DatabaseManager::ProjectExists(dir.file("files")));
    EXPECT_EQ(DatabaseManager::OpenProject(dir.file("files")), nullptr);
    EXPECT_EQ(DatabaseManager::OpenProject(dir.file("missing")), nullptr);
    EXPECT_EQ(DatabaseManager::OpenProject(QString()), nullptr);
}

TEST_F(DatabaseManagerTest, LoadedModelIsUpgradedHookedAndInNormalMode)
{
    std::shared_ptr<DatabaseManager> manager = DatabaseManager::OpenProject(dir.file("files"));
    ASSERT_TRUE(manager);
    QVTModel model = manager->ProjectModel();
    EXPECT_EQ(model.mode(), int(qmNormal));
    EXPECT_FALSE(model.extProperties().find("IgnoreProcessInt64").isNull());
    QVTTable segment = model.findTable("DB", "segment");
    const QVTFieldSchemas fields = segment.tableSchema().fieldSchemas();
    EXPECT_EQ(fields.find("id").dataType(), int(qdtUInt64));
    EXPECT_EQ(fields.find("length").dataType(), int(qdtUInt64));
    EXPECT_EQ(fields.find("count").dataType(), int(qdtInteger)); // "int64" is not the marker

    // The set drops duplicates, so a size of 50 means that all 50 new ids differ.
    QSet<quint64> ids;
    for (int i = 0; i < 50; ++i)
        ids.insert(segment.newRecord().id64());
    EXPECT_EQ(ids.size(), 50);
    EXPECT_FALSE(ids.contains(0));
}

TEST_F(DatabaseManagerTest, CopiesShareOneModelAndDatabase)
{
    std::shared_ptr<DatabaseManager> first = DatabaseManager::OpenProject(dir.file("files"));
    ASSERT_TRUE(first);
    auto copy = std::make_unique<DatabaseManager>(*first);
    EXPECT_TRUE(copy->ProjectModel() == first->ProjectModel());
    EXPECT_EQ(copy->SqliteProjectData(), first->SqliteProjectData());
    // Taken before first is released. The pointer can be used afterwards only because the copy
    // keeps the database open.
    XSQLite::XSqlDatabase *db = first->SqliteProjectData();
    first.reset();
    XSQLite::XSqlTable edo(db, "edo", true);
    EXPECT_EQ(edo.RecordCount(), 2);
    EXPECT_EQ(copy->ProjectModel().findTable("DB", "project").recordCount(), 1);
}

TEST_F(DatabaseManagerTest, EngineAndSqliteFailuresCarryTheirMessage)
{
    testsupport::TempDir other;
    other.write("PXMProjectTemplate.QVT", "not a model");
    // SQLite accepts an empty file as an empty database, so the failure here comes from the model
    // file.
    other.write("PXMProjectTemplate.db", "");
    try {
        DatabaseManager::OpenProject(other.path());
        FAIL() << "no exception";
    } catch (const ZYVException &e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_EQ(e.code(), 0);
    }
    // These bytes lack the header of an SQLite file. A good model is put beside them, so that the
    // database is now the part that fails.
    other.write("PXMProjectTemplate.db", QByteArray(4096, 'x'));
    // QFile::copy does not overwrite an existing file, so the bad model has to go first.
    QFile::remove(other.file("PXMProjectTemplate.QVT"));
    QFile::copy(dir.file("files/PXMProjectTemplate.QVT"), other.file("PXMProjectTemplate.QVT"));
    try {
        DatabaseManager::OpenProject(other.path());
        FAIL() << "no exception";
    } catch (const ZYVException &e) {
        EXPECT_TRUE(e.message().contains("not a database")) << e.message().toStdString();
    }
}

// The processor's own rules, on models built in memory.
TEST(Int64Processor, UpgradeRulesTable)
{
    // Only the exact text "True" stops the conversion. Any other spelling is treated like no
    // marker: the fields are converted and a new marker is added beside the old one, which makes
    // two.
    struct Case
    {
        const char *label;
        const char *marker; // null: none
        bool converted;
        int markers;
    } cases[] = {
        {"no marker", nullptr, true, 1},
        {"marker True", "True", false, 1},
        {"marker true", "true", true, 2},
        {"marker TRUE ", "TRUE ", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QVTModel model = buildProjectModel(1, "w");
        if (c.marker)
            model.extProperties().add("IgnoreProcessInt64", c.marker);
        model.setMode(qmNormal);
        int calls = 0;
        // The ids are 1 << 40, 2 << 40 and so on, beyond 32 bits, so an id cut to an int would not
        // match.
        Kernova::Int64Processor processor([&calls] { return quint64(++calls) << 40; });
        processor.upgradeInt64Fields(model);
        QVTTable segment = model.findTable("DB", "segment");
        EXPECT_EQ(segment.tableSchema().fieldSchemas().find("length").dataType() == qdtUInt64, c.converted);
        // A conversion leaves the model in design mode, and a skipped one does not touch the mode.
        // Normal mode is therefore set again below before records are made.
        EXPECT_EQ(model.mode(), c.converted ? int(qmDesign) : int(qmNormal));
        int markers = 0;
        for (int i = 0; i < model.extProperties().count(); ++i)
            markers += model.extProperties().items(i).code() == "IgnoreProcessInt64";
        EXPECT_EQ(markers, c.markers);
        // Hooks are installed in every case; the id does not depend on the record.
        model.setMode(qmNormal);
        // The first new record gets the first number, so the upgrade itself must not draw an id.
        EXPECT_EQ(segment.newRecord().id64(), quint64(1) << 40);
        EXPECT_EQ(model.findTable("DB", "project").newRecord().id64(), quint64(2) << 40);
    }
}

TEST(Int64Processor, ModelsWithoutDatabasesOrNullAreHandled)
{
    Kernova::Int64Processor processor([] { return quint64(5); });
    // A null model has to be accepted without a crash; there is nothing to check afterwards.
    processor.upgradeInt64Fields(QVTModel());
    QVTModel empty = qvtEngine().createModel(false, EVLEngine());
    empty.setMode(qmNormal);
    processor.upgradeInt64Fields(empty);
    // With no tables to convert the model is still switched to design mode and marked, just like a
    // full one.
    EXPECT_EQ(empty.mode(), int(qmDesign));
    EXPECT_EQ(empty.extProperties().find("IgnoreProcessInt64").value(), QString("True"));
}

} // namespace
