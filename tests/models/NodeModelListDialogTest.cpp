/*
 * Checks the node model list dialog with real project tables: listing, choosing, uploading,
 * translating, deleting and picking a version. An upload takes one of two ways: with a service
 * set, a fake one records the calls and the test announces the end of translation; without one,
 * LocalModelTranslator runs the packer program and the result is loaded as a scene. File chooser
 * and axis question are overridden, and message boxes are answered by a timer, which must be
 * running before the call that opens the box. A new project already holds one catalog with one
 * sample file, so counts start at one.
 */
#include "ContextMenuTableView.h"
#include "DlgSelectNodeModelVersion.h"
#include "GroupNodeAni.h"
#include "LocalModelTranslator.h"
#include "NodeModelFiles.h"
#include "NodeModelListDelegate.h"
#include "NodeModelListDialog.h"
#include "NodeModelListTemplate.h"
#include "NodeModelService.h"
#include "QVTGridDataSource.h"
#include "VeloTrandLoader.h"

#include "CancelOnShow.h"
#include "BoxModelFiles.h"
#include "ObjBoxes.h"
#include "ProjectFixture.h"
#include "SignModel.h"
#include "TestPaths.h"

#include <MirelProject.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Answers the next message box with the button and keeps its text.
class BoxAnswer {
public:
    // The timer ticks inside the event loop of the modal box, so the object has to exist before
    // the box opens. It is not stopped after an answer: further boxes are answered and recorded
    // too until the object goes out of scope.
    explicit BoxAnswer(QMessageBox::StandardButton button) : m_button(button)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A box that has been closed may still exist for a while; skipping hidden ones
                // keeps its text from being recorded twice.
                if (!box || !box->isVisible()) continue;
                m_texts << box->text();
                // If the box lacks the wanted button it is rejected instead, so that its loop ends
                // and the test does not hang.
                if (QAbstractButton *b = box->button(m_button))
                    b->click();
                else
                    box->reject();
            }
        });
        m_timer.start();
    }
    const QStringList &texts() const { return m_texts; }

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    QStringList m_texts;
};

class TestDialog : public NodeModelListDialog {
public:
    QString nextFile;
    // The up axis question: the choice offered first each time it was
    // asked, and the answer (the offered one while this is null; "" cancels).
    QList<int> upAxisOffered;
    QString upAxisAnswer;
    using NodeModelListDialog::uploadFile;

protected:
    // Replaces the file chooser, which nobody could answer here.
    QString chooseUploadFile() override { return nextFile; }
    QString chooseUpAxis(const QString &, const QStringList &choices, int current) override
    {
        // Recorded before answering, so that a cancelled question counts as asked.
        upAxisOffered << current;
        // isNull rather than isEmpty makes the difference: an empty but non-null answer has to get
        // through as a cancel.
        return upAxisAnswer.isNull() ? choices.value(current) : upAxisAnswer;
    }
};

// A model service that records its calls; translations end when told.
class FakeService : public NodeModelService {
public:
    QStringList uploads, deletes, synced;
    QMap<QString, QString> thumbs;
    QString nextError;
    int nextFileId = 9001;
    QString uploadModelFile(quint64, const QString &path, QJsonObject &reply) override
    {
        // Noted before the error is returned, so refused uploads appear in the list too.
        uploads << path;
        if (!nextError.isEmpty()) return nextError;
        // The tests look for these values in the new rows: file id 9001, databag db-1 and status 0
        // for a translation still to come.
        reply = QJsonObject{{QStringLiteral("fileId"), nextFileId}, {QStringLiteral("databagId"), QStringLiteral("db-1")},
                            {QStringLiteral("translateStatus"), 0}};
        return {};
    }
    bool deleteFile(const QString &fileId) override
    {
        deletes << fileId;
        return true;
    }
    void syncTranslateStatus(const QStringList &ids) override { synced << ids; }
    void downloadThumbs(const QMap<QString, QString> &t) override
    {
        for (auto it = t.begin(); it != t.end(); ++it) thumbs.insert(it.key(), it.value());
    }
};

class NodeModelDialog : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        // Set anew for each test, because one of them replaces the packer with scripts.
        LocalModelTranslator::setProgram(QStringLiteral(NODEMODEL_PACK));
    }
    void TearDown() override
    {
        // The tests register a service that lives on their own stack, so the pointer must not stay
        // set for the next test.
        NodeModelService::setInstance(nullptr);
        ProjectFixture::TearDown();
    }
    QVTTable table(const char *name) { return project()->table(QString::fromLatin1(name)); }
    static QListWidget *list(QDialog &d) { return d.findChild<QListWidget *>(QStringLiteral("m_lvFile")); }
    static QLineEdit *nameEdit(QDialog &d) { return d.findChild<QLineEdit *>(QStringLiteral("m_edtAddAnimationName")); }
    QString objFile(const char *name)
    {
        QByteArray obj;
        int base = 0;
        // A column from the ground to height 3000, and a beam that lies on it from 3000 to 3600.
        const float a0[3] = {0, 0, 0}, a1[3] = {1000, 1000, 3000}, b0[3] = {0, 0, 3000}, b1[3] = {6000, 300, 3600};
        // Both calls get the same base, as OBJ numbers its vertices through the whole file.
        obj += testsupport::objBox("1-柱", nullptr, a0, a1, base);
        obj += testsupport::objBox("2-梁", nullptr, b0, b1, base);
        return m_dir.write(QString::fromUtf8(name), obj);
    }
    int changeLogRows(const char *tableName, int action)
    {
        const QVTTable log = table("change_log");
        int n = 0;
        // A comparison adds 1 or 0, so n counts the log rows in which table name and action both
        // match.
        for (int i = 0; i < log.recordCount(); ++i)
            n += log.records(i).asString(QStringLiteral("name")) == QLatin1String(tableName) &&
                 log.records(i).asInteger(QStringLiteral("action")) == action;
        return n;
    }
};

} // namespace

TEST_F(NodeModelDialog, NewProjectListsTheSampleBuilding)
{
    NodeModelListDialog dialog;
    dialog.show();
    QListWidget *files = list(dialog);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->count(), 1);
    QListWidgetItem *item = files->item(0);
    EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled);
    // The tile keeps its data as a JSON object in the user role.
    const QJsonObject data = item->data(Qt::UserRole).toJsonObject();
    EXPECT_EQ(data.value(QStringLiteral("translate_status")).toInt(), 1);
    EXPECT_FALSE(data.value(QStringLiteral("has_animation")).toBool());
    EXPECT_TRUE(QFile::exists(data.value(QStringLiteral("thumb")).toString()));
    files->setCurrentItem(item);
    EXPECT_EQ(nameEdit(dialog)->text(), QStringLiteral("示例建筑"));
    EXPECT_FALSE(dialog.findChild<QCheckBox *>(QStringLiteral("m_chkPart"))->isEnabled());
    // The count column shows the one file.
    bool counted = false;
    // The label's text ends in a blank, which the comparison has to include.
    for (QLabel *l : dialog.findChildren<QLabel *>())
        counted = counted || l->text() == QLatin1String("1 ");
    EXPECT_TRUE(counted);
    // The layout's alignment rule centres the count column's cells, no other.
    auto *catalog = dialog.findChild<ContextMenuTableView *>(QStringLiteral("m_tvCatalog"));
    ASSERT_TRUE(catalog && catalog->gridSource() && catalog->model());
    const int countColumn = catalog->gridSource()->gridSetting()->columnOfIdentity(QStringLiteral("col_file_count"));
    ASSERT_EQ(countColumn, 2);
    const QModelIndex firstRow = catalog->model()->index(0, 0);
    ASSERT_TRUE(firstRow.isValid());
    EXPECT_EQ(firstRow.sibling(0, countColumn).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(firstRow.sibling(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // Pending layout and paint events must run before the picture is taken.
    QApplication::processEvents();
    ASSERT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("node-model-dialog.png"))));

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QString name;
    quint64 fileId = 0;
    // Starts as the opposite of the expected value, so that the check proves the call wrote it.
    bool split = true;
    dialog.newAnimationInfo(name, fileId, split);
    EXPECT_EQ(name, QStringLiteral("示例建筑"));
    EXPECT_EQ(fileId, table("node_model_file").records(0).id64());
    EXPECT_FALSE(split);
}

// The catalog grid fills its width: 数量 is the last cell of each row, the
// name column takes what is left, nothing scrolls.
TEST_F(NodeModelDialog, CatalogColumnsFillTheGridWidth)
{
    NodeModelListDialog dialog;
    auto *catalog = dialog.findChild<ContextMenuTableView *>(QStringLiteral("m_tvCatalog"));
    ASSERT_TRUE(catalog);
    QHeaderView *header = catalog->header();
    const int name = catalog->gridSource()->gridSetting()->columnOfIdentity(QStringLiteral("col_name"));
    // 900 and 1400 wide, then with a catalog added (the grid rebuilt).
    for (const int width : {900, 1400, 0}) {
        SCOPED_TRACE(width);
        // Width 0 marks the third pass, which leaves the size alone and adds a catalog row.
        if (width) {
            dialog.resize(width, 600);
        } else {
            QVTTable catalogs = table("node_model_catalog");
            QVTRecord row = catalogs.newRecord();
            row.setAsString(QStringLiteral("name"), QStringLiteral("地下室"));
            catalogs.append(row);
        }
        // Section sizes are settled during layout, so the events have to be processed before
        // measuring.
        dialog.show();
        QApplication::processEvents();
        int right = 0;
        // The right edge is the largest position plus size among the visible sections, which holds
        // even if their visual order differs from the logical one.
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i)) right = std::max(right, header->sectionViewportPosition(i) + header->sectionSize(i));
        EXPECT_NEAR(right, catalog->viewport()->width(), 2);
        // At the narrowest width, too, the name column must keep at least 124 pixels.
        EXPECT_GE(header->sectionSize(name), 124);
    }
}

TEST_F(NodeModelDialog, AcceptChecksChoiceAndName)
{
    // Gives the last two cases a name to collide with.
    appendRow(table("quillon"), {{QStringLiteral("name"), QStringLiteral("taken")}});
    struct Case {
        bool chooseFile;
        QString name;
        QMessageBox::StandardButton answer;
        const char *message; // null: no box
        bool accepted;
    };
    // The limit lies between 50 and 51 characters. Blanks at the ends do not count when names are
    // compared: three blanks are an empty name, and "  taken " collides with "taken". A collision
    // is a question, so the answer decides: No refuses, Ok goes on.
    const std::vector<Case> cases = {
        {false, QStringLiteral("a"), QMessageBox::Ok, "请选择一个模型！", false},
        {true, QString(50, QLatin1Char('x')), QMessageBox::Ok, nullptr, true},
        {true, QString(51, QLatin1Char('x')), QMessageBox::Ok, "字数不能超过50!", false},
        {true, QStringLiteral("   "), QMessageBox::Ok, "动画名称不能为空！", false},
        {true, QStringLiteral("  taken "), QMessageBox::No, "该动画名称与其他动画名称有重复，是否继续新建！", false},
        {true, QStringLiteral("taken"), QMessageBox::Ok, "该动画名称与其他动画名称有重复，是否继续新建！", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        NodeModelListDialog dialog;
        dialog.show();
        if (c.chooseFile) list(dialog)->setCurrentRow(0);
        nameEdit(dialog)->setText(c.name);
        BoxAnswer answer(c.answer);
        // accept may block in a message box, so it is started from the event loop below, where the
        // answering timer can run as well.
        QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
        QTimer::singleShot(0, &dialog, [&] { QApplication::processEvents(); });
        QEventLoop loop;
        // 300 ms leave room for many ticks of the 10 ms answering timer.
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(answer.texts().isEmpty(), c.message == nullptr) << answer.texts().join(QLatin1Char('|')).toStdString();
        if (c.message && !answer.texts().isEmpty()) {
            EXPECT_EQ(answer.texts().first(), QString::fromUtf8(c.message));
        }
        if (!c.accepted) {
            // A refusal keeps the text as typed, outer blanks included, so the user can correct
            // it.
            EXPECT_EQ(nameEdit(dialog)->text(), c.name);
        }
    }
}

TEST_F(NodeModelDialog, LocalUploadTranslatesAndLoads)
{
    TestDialog dialog;
    dialog.show();
    dialog.nextFile = objFile("楼.obj");
    // Emptied so that the counts below cover the upload alone.
    table("change_log").clear();
    dialog.SlotUploadModelClicked();
    ASSERT_EQ(table("node_model_file").recordCount(), 2);
    const QVTRecord file = table("node_model_file").records(1);
    EXPECT_EQ(file.asString(QStringLiteral("file_name")), QStringLiteral("楼.obj"));
    // The size recorded is that of the source file, not of the translated package.
    EXPECT_EQ(file.asInteger(QStringLiteral("size")), int(QFileInfo(dialog.nextFile).size()));
    EXPECT_EQ(file.asInteger(QStringLiteral("translate_status")), 1);
    const QString id = file.asString(QStringLiteral("translate_file_id"));
    // The id becomes a folder name below the node-model folder, so it has to pass the check for
    // such names.
    EXPECT_TRUE(isSafeModelFileId(id));
    EXPECT_EQ(file.asString(QStringLiteral("file_id")), id);
    const QVTRecord version = currentHistoryRecord(file.id64());
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(version.asInteger(QStringLiteral("translate_status")), 1);
    EXPECT_EQ(version.asInteger(QStringLiteral("node_model_file_version")), 1);
    // The new rows are logged; the translation itself is not.
    EXPECT_EQ(changeLogRows("node_model_file", 1), 1);
    EXPECT_EQ(changeLogRows("node_model_file_history", 1), 1);
    EXPECT_EQ(changeLogRows("node_model_file", 2), 0);
    // Saved with the project.
    EXPECT_FALSE(project()->isModified());

    ASSERT_EQ(list(dialog)->count(), 2);
    // The tile is looked up by its id text, so the test does not depend on the order of the list.
    bool enabled = false;
    for (int i = 0; i < list(dialog)->count(); ++i)
        if (list(dialog)->item(i)->text() == id) enabled = list(dialog)->item(i)->flags() & Qt::ItemIsEnabled;
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(QFile::exists(nodeModelThumbnailPath(id)));

    // Loading the package shows that the translation is usable; the two boxes of the file become
    // two children.
    vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene((nodeModelFolder() + QLatin1Char('/') + id).toStdString());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->NumChildren(), 2);
}

TEST_F(NodeModelDialog, FailedLocalTranslationAddsNoRow)
{
    TestDialog dialog;
    dialog.show();
    // The content has no geometry, so the packer has nothing to translate.
    dialog.nextFile = m_dir.write(QStringLiteral("broken.obj"), "this is not a model\n");
    BoxAnswer answer(QMessageBox::Ok);
    dialog.SlotUploadModelClicked();
    // One row is the sample file: the failed upload added neither a file nor a version.
    EXPECT_EQ(table("node_model_file").recordCount(), 1);
    EXPECT_EQ(table("node_model_file_history").recordCount(), 1);
    ASSERT_FALSE(answer.texts().isEmpty());
    EXPECT_FALSE(answer.texts().first().isEmpty());
}

// An OBJ file of n boxes in a row, big enough to take the packer a while.
QByteArray manyBoxes(int n)
{
    QByteArray obj;
    int base = 0;
    for (int i = 0; i < n; ++i) {
        // Box i spans x from 2i to 2i + 1, so box 2 lies between 4 and 5 and a gap of 1 separates
        // neighbours.
        const float lo[3] = {float(i) * 2, 0, 0}, hi[3] = {float(i) * 2 + 1, 1, 3};
        obj += testsupport::objBox(QByteArray::number(i + 1).constData(), nullptr, lo, hi, base);
    }
    return obj;
}

// Folders in the node-model folder, hidden ones included.
QStringList nodeModelEntries()
{
    // Hidden entries are listed so that a leftover working folder would show up in the
    // comparisons.
    return QDir(nodeModelFolder()).entryList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(NodeModelDialog, LocalTranslationReportsProgressAndCancelsCleanly)
{
    const QString obj = m_dir.write(QStringLiteral("row.obj"), manyBoxes(3000));
    const QStringList before = nodeModelEntries();
    {
        QList<int> seen;
        QString error;
        // Starts as true so that the false checked below must have been written by translate.
        bool cancelled = true;
        const QString pkg = nodeModelFolder() + QStringLiteral("/501");
        ASSERT_TRUE(LocalModelTranslator::translate(obj, pkg, &error, [&seen](int p) {
            // Negative reports are no percentages; in the list they would upset the checks on
            // order and first value.
            if (p >= 0) seen << p;
            return true;
        }, &cancelled)) << error.toStdString();
        EXPECT_FALSE(cancelled);
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.first(), 0);
        EXPECT_EQ(seen.last(), 100);
        // Progress may repeat a value but must not fall back.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // The finished package has to go, or the folder would no longer equal the snapshot taken
        // at the start.
        QDir(pkg).removeRecursively();
    }
    // Cancelled at its first report, or later while it writes: nothing stays.
    for (const int at : {0, 85}) {
        SCOPED_TRACE(at);
        QString error;
        bool cancelled = false;
        const QString pkg = nodeModelFolder() + QStringLiteral("/502");
        // Returning false cancels. With 0 the report of 0 already does so, as 0 < 0 is false; with
        // 85 the work runs on until a report reaches 85 or more.
        EXPECT_FALSE(LocalModelTranslator::translate(obj, pkg, &error, [at](int p) { return p < at; }, &cancelled));
        EXPECT_TRUE(cancelled);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(nodeModelEntries(), before);
    }
}

TEST_F(NodeModelDialog, EveryLocalRefusalNamesItsCause)
{
    const QString obj = objFile("ok.obj");
    auto script = [this](const char *name, const QByteArray &body) {
        const QString path = m_dir.write(QString::fromLatin1(name), "#!/bin/sh\n" + body);
        // Without the execute permission the script could not start, and the case would fail for
        // another cause than the one it is meant to show.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    };
    struct Case {
        QString program;
        QString model;
        const char *cause;
    };
    // The first two cases feed bad models to the real packer. The others pair a good model with a
    // program that is missing, exits with 3, dies from a signal, or exits with 0 after writing a
    // package that does not load. The last shows that an exit code of 0 alone is not accepted.
    const std::vector<Case> cases = {
        {QStringLiteral(NODEMODEL_PACK), m_dir.write(QStringLiteral("empty.obj"), ""), "empty.obj 是空的"},
        {QStringLiteral(NODEMODEL_PACK), m_dir.write(QStringLiteral("inf.obj"), "v inf 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n"),
         "不是有效数字"},
        {m_dir.file(QStringLiteral("no-such-packer")), obj, "无法启动"},
        {script("silent.sh", "exit 3\n"), obj, "退出码 3"},
        {script("crash.sh", "kill -SEGV $$\n"), obj, "意外终止"},
        // Claims success but writes nothing that loads.
        {script("liar.sh", "mkdir -p \"$2/resource/model\"\necho '{}' > \"$2/resource/model/model.json\"\nexit 0\n"),
         obj, "无法加载"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        LocalModelTranslator::setProgram(c.program);
        // The same target serves for all cases because a refused translation must leave nothing
        // there.
        const QString pkg = nodeModelFolder() + QStringLiteral("/601");
        QString error;
        EXPECT_FALSE(LocalModelTranslator::translate(c.model, pkg, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cause))) << error.toStdString();
        // Empty brackets would mean that the message has a place for a cause but none was filled
        // in.
        EXPECT_FALSE(error.contains(QStringLiteral("()"))) << error.toStdString();
        // The packer's refusals name the model file alone, in the user's words.
        if (c.program == QLatin1String(NODEMODEL_PACK)) {
            EXPECT_FALSE(error.contains(m_dir.path())) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("nodemodel-pack"))) << error.toStdString();
        }
        // This matters most for liar.sh, which really creates the folder before translate refuses
        // it.
        EXPECT_FALSE(QFileInfo::exists(pkg));
    }
}

// A texture the model names but its folder does not hold is named in the
// translation's result; the model is translated without it.
TEST_F(NodeModelDialog, LocalTranslationNamesTheTexturesItDidNotFind)
{
    // The material names the texture by a Windows path; the report is expected to hold the bare
    // file name, whatever system the test runs on.
    m_dir.write(QStringLiteral("sign/sign.mtl"), testsupport::mtlSign("C:\\maps\\Gone.png"));
    const QString obj = m_dir.write(QStringLiteral("sign/sign.obj"), testsupport::objSign("sign.mtl"));
    const QString pkg = nodeModelFolder() + QStringLiteral("/602");
    QString error;
    QStringList missing;
    ASSERT_TRUE(LocalModelTranslator::translate(obj, pkg, &error, {}, nullptr, {}, &missing)) << error.toStdString();
    EXPECT_EQ(missing, QStringList{QStringLiteral("Gone.png")});
}

// A file that does not say which axis is up (OBJ, STL, PLY) is uploaded
// with the axis the user names, and the next such upload offers that axis
// first; a file that says it is not asked about.
TEST_F(NodeModelDialog, UploadAsksWhichAxisIsUpAndRemembersIt)
{
    // The remembered axis outlives the dialog, so it is reset at both ends of the test to keep the
    // order of tests from mattering.
    NodeModelListDialog::lastUpAxisY() = false;
    TestDialog dialog;
    dialog.show();
    // A column 1 x 1 x 5, Y up.
    int base = 0;
    // The column is 5 long in y and 1 in z. Read as Y up it must stand, so the loaded box is 5
    // high in z and 1 deep in y; without the turn the two would be swapped.
    const float lo[3] = {0, 0, -1}, hi[3] = {1, 5, 0};
    dialog.nextFile = m_dir.write(QStringLiteral("column.obj"), testsupport::objBox("柱", nullptr, lo, hi, base));
    dialog.upAxisAnswer = QStringLiteral("Y 轴朝上");
    dialog.SlotUploadModelClicked();
    ASSERT_EQ(table("node_model_file").recordCount(), 2);
    // Entry 0 is offered as long as no other axis has been remembered.
    EXPECT_EQ(dialog.upAxisOffered, QList<int>{0});
    const QString id = table("node_model_file").records(1).asString(QStringLiteral("translate_file_id"));
    vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene((nodeModelFolder() + QLatin1Char('/') + id).toStdString());
    ASSERT_TRUE(root);
    const vgx::CBox3f box = root->GetBoundingBox();
    ASSERT_TRUE(box.IsValid());
    EXPECT_NEAR(box.Max().z - box.Min().z, 5.0f, 1e-3) << "standing";
    EXPECT_NEAR(box.Max().y - box.Min().y, 1.0f, 1e-3);

    // Offered Y first now; cancelling the question uploads nothing.
    dialog.upAxisAnswer = QString(QLatin1String(""));
    dialog.nextFile = m_dir.write(QStringLiteral("column.stl"), testsupport::stlBox({{0, 0, -1}, {1, 5, 0}}));
    dialog.SlotUploadModelClicked();
    // Entry 1 is now offered first, and the question was asked although the answer cancelled the
    // upload.
    EXPECT_EQ(dialog.upAxisOffered, (QList<int>{0, 1}));
    EXPECT_EQ(table("node_model_file").recordCount(), 2);
    // A glTF says Y is up itself.
    dialog.upAxisAnswer = QString();
    dialog.nextFile = m_dir.write(QStringLiteral("column.gltf"), testsupport::gltfBox({{0, 0, -1}, {1, 5, 0}}, {{"柱", {0, 0, 0}}}));
    dialog.SlotUploadModelClicked();
    // Still two questions, since the glTF format itself defines Y as up.
    EXPECT_EQ(dialog.upAxisOffered.size(), 2);
    EXPECT_EQ(table("node_model_file").recordCount(), 3);
    NodeModelListDialog::lastUpAxisY() = false;
}

TEST_F(NodeModelDialog, CancellingTheUploadAddsNothing)
{
    const QStringList before = nodeModelEntries();
    TestDialog dialog;
    dialog.show();
    // The file must be large enough for the progress window to appear before the packer is done.
    dialog.nextFile = m_dir.write(QStringLiteral("big.obj"), manyBoxes(3000));
    // The progress window's cancel button, pressed as soon as it shows.
    BoxAnswer answer(QMessageBox::Ok);
    {
        // The upload call blocks until it is finished or cancelled, so the watcher has to be in
        // place beforehand.
        CancelOnShow cancel(QStringLiteral("translateProgress"));
        dialog.SlotUploadModelClicked();
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_EQ(table("node_model_file").recordCount(), 1);
    EXPECT_EQ(table("node_model_file_history").recordCount(), 1);
    // Cancelling is the user's own choice and must not bring up an error box. The answering object
    // would close one and so keep the test from hanging.
    EXPECT_TRUE(answer.texts().isEmpty()) << answer.texts().join('\n').toStdString();
    EXPECT_EQ(nodeModelEntries(), before);
}

TEST_F(NodeModelDialog, FileFilterOffersWhatTheTranslationReads)
{
    auto patterns = [](const QString &filter) {
        // Takes the text between the first and the last bracket and splits it at blanks, so
        // "Models (*.stl *.obj)" would give *.obj and *.stl after sorting.
        const int open = filter.indexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
        QStringList list = filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        list.sort();
        return list;
    };
    // Compared as a whole with a sorted list, so new entries have to be put in alphabetical order.
    QStringList local = {"*.3ds", "*.dae", "*.fbx", "*.glb", "*.gltf", "*.ifc", "*.obj", "*.ply", "*.stl", "*.zae"};
    EXPECT_EQ(patterns(NodeModelListDialog::uploadFilter(false)), local);
    // Tested for some members alone; the cloud filter may offer more.
    const QStringList cloud = patterns(NodeModelListDialog::uploadFilter(true));
    for (const char *p : {"*.gltf", "*.glb", "*.rvt", "*.skp", "*.ifc", "*.obj"})
        EXPECT_TRUE(cloud.contains(QLatin1String(p))) << p;
}

TEST_F(NodeModelDialog, UploadSizeLimitIsFiveHundredMillionBytes)
{
    FakeService service;
    NodeModelService::setInstance(&service);
    TestDialog dialog;
    dialog.show();
    // The limit itself still passes; one byte more is refused before the service is called.
    for (const qint64 size : {qint64(500000000), qint64(500000001)}) {
        SCOPED_TRACE(size);
        QFile f(m_dir.file(QStringLiteral("big%1.obj").arg(size)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size)); // sparse
        f.close();
        dialog.nextFile = f.fileName();
        // Cleared per pass, or the first upload would hide that the second was refused.
        service.uploads.clear();
        BoxAnswer answer(QMessageBox::Ok);
        dialog.SlotUploadModelClicked();
        const bool refused = size > 500000000;
        EXPECT_EQ(service.uploads.isEmpty(), refused);
        if (refused) {
            ASSERT_FALSE(answer.texts().isEmpty());
            EXPECT_EQ(answer.texts().first(), QStringLiteral("请选择小于 500M 的文件(big500000001.obj)"));
        }
    }
}

TEST_F(NodeModelDialog, CloudTranslationEnablesTheTileWithoutChangeLogRows)
{
    FakeService service;
    NodeModelService::setInstance(&service);
    TestDialog dialog;
    dialog.show();
    // The content is plain OBJ text; this does not matter because the fake service notes the path
    // and does not open the file.
    dialog.nextFile = objFile("a.rvt");
    dialog.SlotUploadModelClicked();
    ASSERT_EQ(service.uploads.size(), 1);
    const QVTRecord file = table("node_model_file").records(1);
    // The service replies with a number, which is stored as text.
    EXPECT_EQ(file.asString(QStringLiteral("file_id")), QStringLiteral("9001"));
    EXPECT_EQ(file.asInteger(QStringLiteral("translate_status")), 0);
    const QVTRecord version = currentHistoryRecord(file.id64());
    ASSERT_FALSE(version.isNull());
    EXPECT_EQ(version.asString(QStringLiteral("databag_id")), QStringLiteral("db-1"));
    // Not translated yet: shown disabled, its state asked for.
    EXPECT_TRUE(service.synced.contains(QStringLiteral("9001")));
    QListWidgetItem *tile = nullptr;
    for (int i = 0; i < list(dialog)->count(); ++i)
        if (list(dialog)->item(i)->text() == QLatin1String("9001")) tile = list(dialog)->item(i);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->flags() & Qt::ItemIsEnabled);

    // The upload has logged its own rows, so they are removed before the end of the translation is
    // checked.
    table("change_log").clear();
    // Emitted by the test in place of a real service; tile and record are expected to be up to
    // date as soon as it returns.
    emit service.translateFinished(QStringLiteral("9001"), QStringLiteral("bag-9"));
    EXPECT_TRUE(tile->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(tile->data(Qt::UserRole).toJsonObject().value(QStringLiteral("translate_status")).toInt(), 1);
    EXPECT_EQ(table("node_model_file").records(1).asInteger(QStringLiteral("translate_status")), 1);
    // The status in the record has changed, yet no row may be logged for it.
    EXPECT_EQ(table("change_log").recordCount(), 0);
    EXPECT_EQ(service.thumbs.value(QStringLiteral("9001")), nodeModelThumbnailPath(QStringLiteral("9001")));

    list(dialog)->setCurrentItem(tile);
    // For this file the box can be ticked, whereas the sample building leaves it disabled.
    EXPECT_TRUE(dialog.findChild<QCheckBox *>(QStringLiteral("m_chkPart"))->isEnabled());
    // The proposed name is the file name without its extension: a.rvt gives a.
    EXPECT_EQ(nameEdit(dialog)->text(), QStringLiteral("a"));

    // A failing upload shows the service's text and adds nothing.
    service.nextError = QStringLiteral("quota exceeded");
    BoxAnswer answer(QMessageBox::Ok);
    dialog.SlotUploadModelClicked();
    // The sample and a.rvt; the refused upload added no third row.
    EXPECT_EQ(table("node_model_file").recordCount(), 2);
    ASSERT_FALSE(answer.texts().isEmpty());
    EXPECT_EQ(answer.texts().first(), QStringLiteral("quota exceeded"));
}

TEST_F(NodeModelDialog, DeletingTheCatalogAsksAndDeletesAtTheCloud)
{
    FakeService service;
    NodeModelService::setInstance(&service);
    NodeModelListDialog dialog;
    dialog.show();
    {
        // The block ends this answerer before the next one starts; otherwise the two would compete
        // with No and Yes for the same box.
        BoxAnswer answer(QMessageBox::No);
        dialog.slotDelRecord();
        EXPECT_EQ(answer.texts(), QStringList{QStringLiteral("是否删除此目录及目录下所有文件？")});
        EXPECT_EQ(table("node_model_catalog").recordCount(), 1);
    }
    BoxAnswer answer(QMessageBox::Yes);
    // Deleting the catalog takes its files and their versions along and asks the service to delete
    // the file there too.
    dialog.slotDelRecord();
    EXPECT_EQ(table("node_model_catalog").recordCount(), 0);
    EXPECT_EQ(table("node_model_file").recordCount(), 0);
    EXPECT_EQ(table("node_model_file_history").recordCount(), 0);
    EXPECT_EQ(service.deletes, QStringList{QStringLiteral("100001")});
    EXPECT_EQ(list(dialog)->count(), 0);
    // With no catalog left there is no place for an upload to go.
    EXPECT_FALSE(dialog.findChild<QPushButton *>(QStringLiteral("m_btnUploadModel"))->isEnabled());
}

TEST_F(NodeModelDialog, VersionsListedLowestFirstLaterRowWinning)
{
    QVTTable h = table("node_model_file_history");
    // Removes the sample's version so that the table holds just the rows added here.
    h.clear();
    const quint64 file = 77;
    // Rows 13 and 14 share version 2, and the later one, 14, must win. Version -1 is valid and
    // sorts before 1, so five rows give four entries.
    for (const auto &[id, version] : std::vector<std::pair<quint64, int>>{{11, 3}, {12, 1}, {13, 2}, {14, 2}, {15, -1}})
        appendRow(h, {{QStringLiteral("id"), id}, {QStringLiteral("node_model_file_id"), file},
                      {QStringLiteral("node_model_file_version"), version}});
    // Belongs to another file and would show up as V0 if the list were not limited to file 77.
    appendRow(h, {{QStringLiteral("id"), 16}, {QStringLiteral("node_model_file_id"), 78},
                  {QStringLiteral("node_model_file_version"), 0}});
    DlgSelectNodeModelVersion dlg(file);
    auto *combo = dlg.findChild<QComboBox *>(QStringLiteral("comboBox"));
    ASSERT_TRUE(combo);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("V-1"), QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("V3")}));
    // The first entry is preselected, so V-1 with row 15 is the choice until the user changes it.
    EXPECT_EQ(dlg.selectedHistoryId(), 15u);
    combo->setCurrentIndex(2);
    EXPECT_EQ(dlg.selectedHistoryId(), 14u);
    // A file without versions gives 0, which callers can tell from a row id.
    EXPECT_EQ(DlgSelectNodeModelVersion(12345).selectedHistoryId(), 0u);
}
