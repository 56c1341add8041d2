// Saving a project's model files as one unit: every state a killed save
// can leave is brought back to all-old or all-new at the next open, with
// nothing left behind.
#include "ProjectFixture.h"

#include <K3pDescriptor.h>
#include <MirelProject.h>
#include <ModelFiles.h>
#include <TempDir.h>

#include <KRVException.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QVT.h>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// The order matters to the tests: the state letters in the kill cases and the lines of the journal
// follow it. It is not alphabetical, so a comparison with a directory listing goes through
// sorted().
const QStringList kFiles = {QStringLiteral("MirelProjectTemplate.qvt"), QStringLiteral("CostData.qvt"),
                            QStringLiteral("ConsultTemplate.qvt"), QStringLiteral("ZyvView.qvt")};

// Builds a one-table model whose rows all carry the same generation number. A saved file can thus
// be told from an older or newer one by reading it back with generationOf().
QVTModel generationModel(int generation, int records = 3)
{
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    // The tables and fields are laid out in design mode; the switch to normal mode comes before
    // the first row is added.
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QString());
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QStringLiteral("rows"));
    QVTFieldSchema id = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    id.setFieldName(QStringLiteral("id"));
    id.setDataType(qdtUInt64);
    QVTFieldSchema g = t.tableSchema().fieldSchemas().add(qfkData);
    g.setFieldName(QStringLiteral("generation"));
    g.setDataType(qdtInteger);
    db.tables().add(t);
    model.setMode(qmNormal);
    for (int i = 0; i < records; ++i) {
        QVTRecord r = t.newRecord();
        // Ids start at 1, so the default three records get the ids 1, 2 and 3.
        r.setID64(quint64(i) + 1);
        r.setAsInteger(QStringLiteral("generation"), generation);
        t.append(r);
    }
    return model;
}

// The generation every record of the file holds; -1 for a mix or no rows.
int generationOf(const QString &path)
{
    const QVTModel m = loadTableModel(path);
    const QVTTable t = m.findTable(QStringLiteral("DB"), QStringLiteral("rows"));
    // A file without the table counts as -1 as well, so a wrong file fails a comparison with a
    // real generation instead of reading a row that is not there.
    if (!t || t.recordCount() == 0)
        return -1;
    const int first = t.records(0).asInteger(QStringLiteral("generation"));
    for (int i = 1; i < t.recordCount(); ++i) {
        if (t.records(i).asInteger(QStringLiteral("generation")) != first)
            return -1;
    }
    return first;
}

// The generation of the whole folder: -1 when its files disagree.
int folderGeneration(const QString &folder, QString *detail = nullptr)
{
    // -2 means that no file has been looked at yet. It must differ from -1, which is already a
    // result.
    int generation = -2;
    QStringList seen;
    for (const QString &name : kFiles) {
        const int g = generationOf(folder + QLatin1Char('/') + name);
        seen << QStringLiteral("%1=%2").arg(name).arg(g);
        // The first file sets the value and a later one has to match it. Once -1 is reached it
        // stays: for the generations 1, 2, 2 the value goes 1, -1, -1, since -1 does not equal 2.
        generation = generation == -2 || generation == g ? g : -1;
    }
    if (detail)
        *detail = seen.join(QLatin1Char(' '));
    return generation;
}

// Hidden and system entries are included so that a leftover cannot escape the exact comparisons
// made with this list. Directories are not listed.
QStringList folderFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The return type has to be void for ASSERT_TRUE to compile. A failed open leaves only this
// helper: the failure is recorded, but the calling test runs on. The file is closed on return, so
// its content is there for whatever reads it next.
void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Builds by hand the folder a save would leave when killed at each stage, runs the recovery and
// checks both the content and the list of files. The old files are generation 1, the new ones
// generation 2. The complete journal is the turning point: four finished new files without it
// still fall back to 1, with it they go forward to 2.
TEST(ModelFiles, EveryStateOfAKilledSaveOpensAllOldOrAllNew)
{
    // which of the four new files were written (w), renamed into place (r)
    // or cut while written (c), and how far the journal got
    enum Journal { None, Cut, Written };
    // One letter stands for the file at the same index in kFiles. In "rrww" the first two files
    // already hold generation 2 and the last two still wait as .saving files, so only finishing
    // the renames gives a folder of one generation.
    const struct {
        const char *name;
        const char *files; // one letter a file: '-' untouched, w, r, c
        Journal journal;
        int expected;
    } cases[] = {
        {"killed before any file", "----", None, 1},
        {"killed while writing the third", "wwc-", None, 1},
        {"all written, no journal", "wwww", None, 1},
        {"journal cut while written", "wwww", Cut, 1},
        {"journal written, nothing renamed", "wwww", Written, 2},
        {"killed between two renames", "rrww", Written, 2},
        {"renamed, journal not yet removed", "rrrr", Written, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString folder = dir.file(QStringLiteral("project"));
        QDir().mkpath(folder);
        for (const QString &name : kFiles)
            QVTModelPersistent(generationModel(1)).saveToFile(folder + QLatin1Char('/') + name);
        // Each target already holds generation 1 here, so '-' needs no work, and 'w' and 'c' leave
        // the old file in place beside the new data.
        for (int i = 0; i < kFiles.size(); ++i) {
            const QString target = folder + QLatin1Char('/') + kFiles[i];
            const char state = c.files[i];
            if (state == 'w' || state == 'r')
                QVTModelPersistent(generationModel(2)).saveToFile(target + QStringLiteral(".saving"));
            if (state == 'r') {
                // QFile::rename does not overwrite an existing file, so the old target has to be
                // removed first.
                ASSERT_TRUE(QFile::remove(target) && QFile::rename(target + QStringLiteral(".saving"), target));
            }
            // The cut file has the further .tmp ending, so no complete .saving file exists for
            // this target. Its 12 MiB of 'x' are not a model.
            if (state == 'c')
                writeText(target + QStringLiteral(".saving.tmp"), QByteArray(12 << 20, 'x'));
        }
        // The journal holds one bare file name a line, with a newline after the last one too.
        const QByteArray journal = kFiles.join(QLatin1Char('\n')).toUtf8() + '\n';
        // The first 20 bytes are just "MirelProjectTemplate": the cut falls before ".qvt", so not
        // even one whole name is in it. It also still has its .tmp name.
        if (c.journal == Cut)
            writeText(folder + QStringLiteral("/ModelFiles.journal.tmp"), journal.left(20));
        if (c.journal == Written)
            writeText(folder + QStringLiteral("/ModelFiles.journal"), journal);
        // a model written on its own and killed before its rename
        writeText(folder + QStringLiteral("/ZyvView.qvt.tmp"), QByteArray(1 << 20, 'y'));

        // Recovery comes before any model is read, because before it the folder may hold a mix, as
        // in "rrww".
        ASSERT_TRUE(recoverModelFiles(folder));
        QString detail;
        EXPECT_EQ(folderGeneration(folder, &detail), c.expected) << detail.toStdString();
        // The exact list is compared, so a leftover .saving, .tmp or journal file fails the case
        // even when the generations agree.
        EXPECT_EQ(folderFiles(folder), sorted(kFiles));
    }
}

// Feeds the recovery a journal with a parent path, an absolute path, "..", ".", an empty line and
// one proper name. The recovery still has to succeed and clear the journal, while the file outside
// stays as it was.
TEST(ModelFiles, JournalNamesReachNothingOutsideItsFolder)
{
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("project"));
    QDir().mkpath(folder);
    QVTModelPersistent(generationModel(1)).saveToFile(folder + QStringLiteral("/MirelProjectTemplate.qvt"));
    const QString outside = dir.file(QStringLiteral("victim.txt"));
    writeText(outside, "mine");
    // With a .saving file waiting beside it, following either path to the outside file would
    // change its content to "planted". Without it, a followed name would have nothing to move and
    // could go unnoticed.
    writeText(outside + QStringLiteral(".saving"), "planted");
    writeText(folder + QStringLiteral("/ModelFiles.journal"),
              "../victim.txt\n" + QFile::encodeName(outside) + "\n..\n.\n\nMirelProjectTemplate.qvt\n");
    ASSERT_TRUE(recoverModelFiles(folder));
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral(".saving")));
    // The one proper name has no .saving file, like a file whose rename was already done. It must
    // stay in place with its generation 1.
    EXPECT_EQ(folderFiles(folder), QStringList{QStringLiteral("MirelProjectTemplate.qvt")});
    EXPECT_EQ(generationOf(folder + QStringLiteral("/MirelProjectTemplate.qvt")), 1);
}

TEST(ModelFiles, SaveReplacesAllAndLeavesOnlyTheFiles)
{
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("project"));
    QDir().mkpath(folder);
    // The first round saves into an empty folder, the second over existing files, so both creating
    // and replacing are covered.
    for (int generation : {1, 2}) {
        QVector<ModelFile> files;
        for (const QString &name : kFiles)
            files.append({generationModel(generation), folder + QLatin1Char('/') + name});
        QString error;
        ASSERT_TRUE(saveModelFiles(files, &error)) << error.toStdString();
        EXPECT_EQ(folderGeneration(folder), generation);
        EXPECT_EQ(folderFiles(folder), sorted(kFiles));
    }
    // a save that cannot write one file replaces none
    QDir().mkpath(folder + QStringLiteral("/ZyvView.qvt.saving.tmp"));
    // The directory just made has the temporary name of the last file in kFiles, so that name
    // cannot be opened for writing. The other three files can be written, yet the folder must
    // still read as generation 2 throughout.
    QVector<ModelFile> files;
    for (const QString &name : kFiles)
        files.append({generationModel(3), folder + QLatin1Char('/') + name});
    QString error;
    EXPECT_FALSE(saveModelFiles(files, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folderGeneration(folder), 2);
}

// Googletest does not allow TEST and TEST_F in one suite, and ModelFiles is already used with
// TEST. The empty class gives the fixture's tests a suite name of their own.
class ModelFilesProject : public ProjectFixture
{
};

// Checks that opening a project runs the recovery by itself: recoverModelFiles is not called here,
// and the outcome is read through the opened project.
TEST_F(ModelFilesProject, OpeningAProjectFinishesOrDropsACutSave)
{
    const QString descriptor = createAndOpen();
    MirelProject::instance()->close();
    const QString folder = QFileInfo(descriptor).absolutePath();
    // The order is needed. The round with the journal leaves the rows table in CostData.qvt, so a
    // later round without one would find the table and fail.
    for (bool journal : {false, true}) {
        SCOPED_TRACE(journal);
        // a new cost file written, the save killed before or after its journal
        QVTModel cost = generationModel(7);
        QVTModelPersistent(cost).saveToFile(folder + QStringLiteral("/CostData.qvt.saving"));
        if (journal)
            writeText(folder + QStringLiteral("/ModelFiles.journal"), "CostData.qvt\n");
        ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
        const QVTTable rows = MirelProject::instance()->costTable(QStringLiteral("rows"));
        // The table named "rows" comes only from generationModel(), so finding it shows that the
        // new cost file was taken over.
        EXPECT_EQ(bool(rows), journal);
        if (rows) {
            EXPECT_EQ(rows.records(0).asInteger(QStringLiteral("generation")), 7);
        }
        // The filter matches parts of names, so ".saving" also catches a ".saving.tmp" file.
        const QStringList left = folderFiles(folder).filter(QStringLiteral(".saving")) + folderFiles(folder).filter(QStringLiteral("journal"));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        MirelProject::instance()->close();
    }
}

// Opening a path that is no project leaves its folder alone: no cut-save
// leftovers removed, no file the journal names replaced.
TEST_F(ModelFilesProject, OpeningWhatIsNoProjectTouchesNothing)
{
    const struct { const char *name; QByteArray content; bool mainFile; } cases[] = {
        {"notes.txt", "some text", true},     // not a descriptor at all
        {"missing.k3p", QByteArray(), true},  // no such file
        {"empty.k3p", "", true},              // an empty descriptor
        {"lone.k3p", "descriptor", false},    // a descriptor without the project's model file
    };
    // Numbers the folders other1 to other4, so no case sees files of another.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = m_dir.path() + QStringLiteral("/other%1").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.mainFile)
            QVTModelPersistent(generationModel(1)).saveToFile(folder + QStringLiteral("/MirelProjectTemplate.qvt"));
        writeText(folder + QStringLiteral("/victim.txt"), "old");
        // If the journal were carried out, victim.txt would read "planted" and this file would be
        // gone.
        writeText(folder + QStringLiteral("/victim.txt.saving"), "planted");
        writeText(folder + QStringLiteral("/photo.jpg.saving"), "kept");
        writeText(folder + QStringLiteral("/data.qvt.tmp"), "kept");
        writeText(folder + QStringLiteral("/ModelFiles.journal"), "victim.txt\n");
        // The conversion to QByteArray compares the text; two plain char pointers would be
        // compared by address.
        if (QByteArray(c.name) != "missing.k3p")
            writeText(folder + QLatin1Char('/') + QLatin1String(c.name), c.content);
        // Taken after all files are written and before the open. It holds names only, so the
        // content of victim.txt is checked separately below.
        const QStringList before = folderFiles(folder);
        EXPECT_FALSE(MirelProject::openLocal(folder + QLatin1Char('/') + QLatin1String(c.name)));
        EXPECT_FALSE(MirelProject::lastError().isEmpty());
        EXPECT_EQ(folderFiles(folder), before);
        QFile victim(folder + QStringLiteral("/victim.txt"));
        ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
        EXPECT_EQ(victim.readAll(), QByteArray("old"));
    }
}

// In a project, the journal replaces and the recovery removes model files
// only.
TEST_F(ModelFilesProject, RecoveryInAProjectReachesOnlyModelFiles)
{
    // A real project is needed here so that the open succeeds and the recovery runs; the test
    // before this one covers opens that fail.
    const QString descriptor = createAndOpen();
    MirelProject::instance()->close();
    const QString folder = QFileInfo(descriptor).absolutePath();
    writeText(folder + QStringLiteral("/victim.txt"), "old");
    writeText(folder + QStringLiteral("/victim.txt.saving"), "planted");
    writeText(folder + QStringLiteral("/photo.jpg.saving"), "kept");
    writeText(folder + QStringLiteral("/ModelFiles.journal"), "victim.txt\n");
    // This is the counterpart to the kept files: a .tmp beside a model file's name has to go,
    // while the .saving files of victim.txt and photo.jpg stay.
    writeText(folder + QStringLiteral("/CostData.qvt.tmp"), "left by a killed write");
    ASSERT_TRUE(MirelProject::openLocal(descriptor)) << MirelProject::lastError().toStdString();
    MirelProject::instance()->close();
    const QStringList files = folderFiles(folder);
    for (const char *kept : {"victim.txt", "victim.txt.saving", "photo.jpg.saving"})
        EXPECT_TRUE(files.contains(QLatin1String(kept))) << kept;
    for (const char *gone : {"CostData.qvt.tmp", "ModelFiles.journal"})
        EXPECT_FALSE(files.contains(QLatin1String(gone))) << gone;
    QFile victim(folder + QStringLiteral("/victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("old"));
}

// Runs the save in a child process and kills it (SIGKILL) at a random
// moment of its save; every reopen must see one generation in all files.
TEST(ModelFiles, KilledSavesOpenAllOldOrAllNew)
{
    // The default applies only when the variable is unset. Text that is not a number gives 0, and
    // then only the uninterrupted first save is checked.
    const int runs = qEnvironmentVariableIsSet("QUILLON_SAVE_KILL_RUNS") ? qEnvironmentVariableIntValue("QUILLON_SAVE_KILL_RUNS") : 12;
    const int records =
        qEnvironmentVariableIsSet("QUILLON_SAVE_KILL_RECORDS") ? qEnvironmentVariableIntValue("QUILLON_SAVE_KILL_RECORDS") : 20000;
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/model_save_child");
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("project"));
    QDir().mkpath(folder);

    // Starts a save of the generation; kills it after the delay (ms) into
    // its save, or lets it finish (delay < 0). The save's duration in ms.
    auto save = [&](int generation, qint64 delay) {
        QProcess p;
        p.setProgram(child);
        p.setArguments({folder, QString::number(generation), QString::number(records)});
        p.start();
        EXPECT_TRUE(p.waitForStarted());
        // Waits for the child's first line, so that the delay counts from there and not from
        // process start. The loop also ends when the child exits early; the check of the line then
        // fails.
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(1000);
        EXPECT_EQ(p.readLine().trimmed(), QByteArray("saving"));
        QElapsedTimer timer;
        timer.start();
        if (delay >= 0) {
            QThread::usleep(ulong(delay) * 1000);
            ::kill(pid_t(p.processId()), SIGKILL);
        }
        // Waits up to five minutes for the child to end, so that the folder is no longer being
        // written when the caller looks at it.
        p.waitForFinished(300000);
        return timer.elapsed();
    };
    // The uninterrupted save gives the old state for the first kill and the time from which the
    // delays are drawn.
    const qint64 duration = save(1, -1);
    ASSERT_EQ(folderGeneration(folder), 1);

    // Seeded from the clock, so the kill moments differ between runs of the test; the failure
    // message therefore carries the delay.
    QRandomGenerator random{quint32(QDateTime::currentMSecsSinceEpoch())};
    int generation = 1, allOld = 0, allNew = 0;
    for (int run = 0; run < runs; ++run) {
        // The range goes a tenth past the measured time, so a kill can also come near or after the
        // end of a save. With 200 ms measured, the delays run from 0 to 219 ms.
        const qint64 delay = qint64(random.bounded(double(duration) * 1.1));
        save(generation + 1, delay);
        ASSERT_TRUE(recoverModelFiles(folder));
        QString detail;
        const int seen = folderGeneration(folder, &detail);
        // A mixed folder gives -1 and fails here, since generation starts at 1 and does not fall.
        ASSERT_TRUE(seen == generation || seen == generation + 1)
            << "run " << run << " killed after " << delay << " ms: " << detail.toStdString();
        ASSERT_EQ(folderFiles(folder), sorted(kFiles)) << "run " << run;
        (seen == generation ? allOld : allNew) += 1;
        // What survived becomes the old state of the next run. After generation 4, a killed save
        // of 5 that falls back is tried as 5 again; one that went through makes the next save 6.
        generation = seen;
    }
    // The counts are only printed. A test run in which all kills fell on one side still passes.
    std::printf("%d kills during a save of %d records (%lld ms): %d all-old, %d all-new\n", runs, records,
                static_cast<long long>(duration), allOld, allNew);
}
