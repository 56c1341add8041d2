// The panel's import command: the file choice, the importer by ending, the
// task rules switched off on every way out, the kept copy and the cloud
// lock; a plan written by tj3 imported and updated in place.
#include "ImportFixture.h"

#include <ChooseTimeColumnDlg.h>
#include <ChooseTimeColumnDlgEx.h>
#include <CloudTestServer.h>
#include <CurrentSchedulePlan.h>
#include <Global.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <NetworkDataServer.h>
#include <QVTRecordList.h>
#include <SchedulePlan.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <json/value.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Runs the panel's import command end to end, with queued handlers answering the modal dialogs it
// opens. A test pushes its answers in the order the dialogs appear: the file choice, the
// importer's own dialog, then the question about overwriting an earlier plan. It then calls
// slotImport, which the derived class makes public, and checks the messages, the schedule rows,
// the stored file name, the copy in the ScheduleFile folder and whether the task rules are
// attached again. Answers queued in another order would meet the wrong dialog.
class Panel : public SchedulePlan
{
public:
    using SchedulePlan::slotImport;
};

} // namespace

class ImportCommandTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        installBridge();
    }
    void TearDown() override
    {
        // The CurrentSchedulePlan singleton outlives the panels on a test's stack, so it is
        // dropped here while the base fixture is still up. Otherwise a changed kind, such as the
        // one the cloud lock test picks, could carry over into the next test.
        CurrentSchedulePlan::destory();
        ImportFixture::TearDown();
    }
    // The open-file dialog picks the path.
    static void choose(ModalAnswers &answers, const QString &path)
    {
        // The handler runs later, inside slotImport, so it holds its own copy of the path and does
        // not depend on the caller's string.
        answers.push([path](QWidget *w) {
            auto *dlg = qobject_cast<QFileDialog *>(w);
            // In a lambda ASSERT_NE returns from the handler alone: a wrong dialog skips the steps
            // below, while the test goes on to its own checks.
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("导入"));
            dlg->selectFile(path);
            // QFileDialog declares accept protected; calling it by name through the meta-object
            // still reaches it, since it is a public slot of QDialog.
            QMetaObject::invokeMethod(dlg, "accept");
        });
    }
    static void answerProjectDialog(ModalAnswers &answers, bool update)
    {
        answers.push([update](QWidget *w) {
            auto *dlg = qobject_cast<ChooseTimeColumnDlg *>(w);
            ASSERT_NE(dlg, nullptr);
            // With update false nothing is clicked, so the choice the dialog opens with stands.
            if (update)
                dlg->m_update->setChecked(true);
            // Later, so that a question it asks is answered too.
            QTimer::singleShot(0, dlg, [dlg] { dlg->accept(); });
        });
    }
    // Ends in a slash, so a file name can be appended directly.
    QString scheduleFolder() const { return Singleton<Global>::instance()->projectDir + QStringLiteral("/ScheduleFile/"); }
    // Finds a task by its name and its parent, because 结构 and 砌体 occur once in each storey and the
    // name alone would not tell them apart. The name goes between quotes in the filter as it is,
    // so it must not contain a quote itself.
    QVTRecord child(const QString &parent, const QString &name)
    {
        const QVTRecord p = byName(parent);
        return table(QStringLiteral("schedule")).locateEx(QStringLiteral("(parent_id=%1) and (name='%2')").arg(p.id64()).arg(name));
    }
};

// Two passes on one panel. The first import builds the tree; the id, colour, relation row and task
// count read after it are the measure for the second, which brings the same plan with one more
// task as an update. The passes cannot be swapped or split.
TEST_F(ImportCommandTest, Tj3PlanOfTheFloorsImportsAndUpdatesInPlace)
{
    // false leaves the hand-over task out. The later run passes true and has its own path, tj3b,
    // so that the two outputs stay apart.
    const QString xml = runTj3(floorsPlan(false), m_dir.file(QStringLiteral("tj3a")));
    Panel panel;
    QSignalSpy resets(&panel, &SchedulePlan::sigPlanReset);
    {
        ModalAnswers answers;
        choose(answers, xml);
        answerProjectDialog(answers, false);
        panel.slotImport();
        // The whole list is compared, so a first import may show no other message, such as a
        // question about overwriting.
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("导入成功,为避免计划冲突请及时提交数据！")});
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(panel.scheduleHandlerAttached());
    EXPECT_EQ(storedFileName(), QStringLiteral("floors.xml"));
    EXPECT_TRUE(QFile::exists(scheduleFolder() + QStringLiteral("floors.xml")));

    // The tree: 主体 > 1F..10F > 结构, 砌体, and the milestone under 主体.
    const QVTRecord building = byName(QStringLiteral("主体"));
    ASSERT_FALSE(building.isNull());
    EXPECT_TRUE(building.dataIsNull(QStringLiteral("parent_id")));
    // Ten storeys and the milestone are direct children; the tasks of the storeys lie one level
    // deeper and are not counted.
    EXPECT_EQ(count(QStringLiteral("schedule"), QStringLiteral("parent_id=%1").arg(building.id64())), 11);
    const QVTRecord top = byName(QStringLiteral("封顶"));
    EXPECT_TRUE(top.asBoolean(QStringLiteral("is_milestone")));
    EXPECT_EQ(top.asString(QStringLiteral("start_date_plan")), top.asString(QStringLiteral("end_date_plan")));
    // Stays invalid until 1F has been read, which skips the order check for the lowest storey: it
    // has none below it.
    QDateTime previousEnd;
    for (int s = 1; s <= 10; ++s) {
        const QString storey = QStringLiteral("%1F").arg(s);
        const QVTRecord frame = child(storey, QStringLiteral("结构"));
        const QVTRecord walls = child(storey, QStringLiteral("砌体"));
        ASSERT_FALSE(frame.isNull()) << s;
        ASSERT_FALSE(walls.isNull()) << s;
        const QDateTime frameStart = QDateTime::fromString(frame.asString(QStringLiteral("start_date_plan")), Qt::ISODate);
        const QDateTime frameEnd = QDateTime::fromString(frame.asString(QStringLiteral("end_date_plan")), Qt::ISODate);
        const QDateTime wallsStart = QDateTime::fromString(walls.asString(QStringLiteral("start_date_plan")), Qt::ISODate);
        const QDateTime wallsEnd = QDateTime::fromString(walls.asString(QStringLiteral("end_date_plan")), Qt::ISODate);
        ASSERT_TRUE(frameStart.isValid() && wallsEnd.isValid()) << s;
        EXPECT_LE(frameEnd, wallsStart) << s; // masonry after the frame
        // daysTo counts the midnights passed, not full spans of 24 hours, so the frame has to
        // reach at least the third calendar day after its start.
        EXPECT_GE(frameStart.daysTo(frameEnd), 3) << s;
        if (previousEnd.isValid()) {
            EXPECT_LE(previousEnd, frameStart) << s; // a storey after the one below
        }
        previousEnd = wallsEnd;
        // The storey's dates are rolled up from its tasks.
        const QVTRecord floor = byName(storey);
        // The frame is the first task of its storey, so the earliest start rolled up to the storey
        // must be the frame's.
        EXPECT_EQ(floor.asString(QStringLiteral("start_date_plan")), frame.asString(QStringLiteral("start_date_plan"))) << s;
        // The predecessor is kept as text and names the frame's gantt_row, not its id.
        EXPECT_EQ(walls.asString(QStringLiteral("pre_task")), QString::number(frame.asInteger(QStringLiteral("gantt_row")))) << s;
    }
    // Links: masonry after frame per storey, storey after storey, the milestone after 10F.
    const QVTRecordList links = table(QStringLiteral("schedule_relation")).createRecordList();
    // Ten links from frame to masonry, nine from a storey to the next one up, and one from 10F to
    // the milestone make 20.
    EXPECT_EQ(links.count(), 10 + 9 + 1);
    for (int i = 0; i < links.count(); ++i)
        EXPECT_EQ(links.items(i).asInteger(QStringLiteral("connect_type")), 1);

    // Relations and colours made in the project.
    const QVTRecord frame3 = child(QStringLiteral("3F"), QStringLiteral("结构"));
    const quint64 frameId = frame3.id64();
    const int colour = frame3.asInteger(QStringLiteral("simulation_color"));
    // This row hangs on the task by its id alone. If the update deleted the task and inserted it
    // anew, the row would point at nothing, which the checks on frameId below would show.
    appendRow(table(QStringLiteral("schedule_edo")), {{"schedule_id", frameId}, {"edo_id", 3001}, {"floor_id", 3}});
    const int taskCount = count(QStringLiteral("schedule"), QStringLiteral("schedule_type=0"));

    // The plan again with a hand-over task after the building: an update.
    const QString xml2 = runTj3(floorsPlan(true), m_dir.file(QStringLiteral("tj3b")));
    {
        ModalAnswers answers;
        choose(answers, xml2);
        answerProjectDialog(answers, true);
        panel.slotImport();
        // Just the last message is compared here, which leaves room for questions asked during an
        // update.
        EXPECT_EQ(answers.texts.last(), QStringLiteral("导入成功,为避免计划冲突请及时提交数据！"));
    }
    EXPECT_EQ(resets.count(), 2);
    const QVTRecord again = child(QStringLiteral("3F"), QStringLiteral("结构"));
    // The same id shows that the row was updated in place rather than replaced.
    EXPECT_EQ(again.id64(), frameId);
    EXPECT_EQ(again.asInteger(QStringLiteral("simulation_color")), colour);
    EXPECT_EQ(count(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id=%1").arg(frameId)), 1);
    EXPECT_EQ(count(QStringLiteral("schedule"), QStringLiteral("schedule_type=0")), taskCount + 1);
    EXPECT_EQ(byName(QStringLiteral("移交")).asInteger(QStringLiteral("is_new")), 1);
    // Tasks known from the first import must not be marked as new, so the hand-over task is the
    // single marked row.
    EXPECT_EQ(count(QStringLiteral("schedule"), QStringLiteral("is_new=1")), 1);
    // The 20 links from before and one more for the hand-over task.
    EXPECT_EQ(table(QStringLiteral("schedule_relation")).recordCount(), 21);
}

TEST_F(ImportCommandTest, EndingsChooseTheImporter)
{
    // A task that is there beforehand, to show that an import which fails or is passed over leaves
    // the plan alone.
    task(QStringLiteral("kept"));
    struct Case { const char *file; QByteArray content; QStringList texts; };
    // An empty list of texts means that the command ends without a word, as for plan.txt.
    // registerServer is not called here, unlike in the next test, so plan.xpet ends in a message
    // instead of an import.
    const Case cases[] = {
        {"plan.mpp", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0'),
         {QStringLiteral("没有安装Project！")}},
        {"plan.xpet", "x", {QStringLiteral("请检测是否安装了Tessik·Ravuno网络计划，或关闭杀毒软件以管理员身份尝试重新安装!")}},
        {"plan.txt", "x", {}},
    };
    Panel panel;
    QSignalSpy resets(&panel, &SchedulePlan::sigPlanReset);
    for (const Case &c : cases) {
        const QString path = write(QString::fromLatin1(c.file), c.content);
        ModalAnswers answers;
        choose(answers, path);
        // Of the three files, the mpp one alone gets as far as the project dialog and needs a
        // second answer.
        if (QLatin1String(c.file).endsWith(QLatin1String("mpp")))
            answerProjectDialog(answers, false);
        panel.slotImport();
        EXPECT_EQ(answers.texts, c.texts) << c.file;
        EXPECT_TRUE(panel.scheduleHandlerAttached()) << c.file;
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(column(QStringLiteral("name")), QStringList{"kept=kept"});
    EXPECT_TRUE(storedFileName().isEmpty());
    // The folder may be missing or empty; either way no copy of a failed import was kept.
    EXPECT_FALSE(QDir(scheduleFolder()).exists() && !QDir(scheduleFolder()).isEmpty());
    // An empty choice ends silently.
    ModalAnswers answers;
    answers.push([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    panel.slotImport();
    EXPECT_TRUE(answers.texts.isEmpty());
}

// Three runs on one panel: an engine error that is reported, an exception that passes through, and
// a success. The last one also shows that the two failures left nothing behind that blocks a later
// import.
TEST_F(ImportCommandTest, RulesAttachedAgainAfterAFailureOrAThrow)
{
    auto server = registerServer();
    server->jobs = QStringLiteral("{\"AllJobs\":[{\"id\":1,\"name\":\"a\"}]}");
    Panel panel;
    // The ending is in capitals, so the choice of importer must not depend on case; the stored
    // name checked at the end keeps the capitals.
    const QString path = write(QStringLiteral("plan.XPET"), "x");
    auto accept = [](QWidget *w) {
        // This importer asks through ChooseTimeColumnDlgEx, so answerProjectDialog, which expects
        // ChooseTimeColumnDlg, cannot serve here.
        auto *dlg = qobject_cast<ChooseTimeColumnDlgEx *>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->accept();
    };
    {
        server->throwEngineError = true;
        ModalAnswers answers;
        choose(answers, path);
        answers.push(accept);
        panel.slotImport();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("engine failure")});
        EXPECT_TRUE(panel.scheduleHandlerAttached());
        EXPECT_TRUE(storedFileName().isEmpty());
    }
    {
        server->throwEngineError = false;
        server->throwOnJobs = true;
        ModalAnswers answers;
        choose(answers, path);
        answers.push(accept);
        // The exception reaches the caller instead of becoming a message, so the rules have to be
        // attached again while the stack unwinds, not by a statement at the end of the command.
        EXPECT_THROW(panel.slotImport(), std::runtime_error);
        EXPECT_TRUE(panel.scheduleHandlerAttached());
    }
    {
        server->throwOnJobs = false;
        ModalAnswers answers;
        choose(answers, path);
        answers.push(accept);
        panel.slotImport();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("导入成功,为避免计划冲突请及时提交数据！")});
        EXPECT_TRUE(panel.scheduleHandlerAttached());
        EXPECT_EQ(storedFileName(), QStringLiteral("plan.XPET"));
        EXPECT_EQ(column(QStringLiteral("name")), QStringList{"a=a"});
    }
}

TEST_F(ImportCommandTest, CopyIntoTheProjectFolder)
{
    Panel panel;
    const QString folder = scheduleFolder();
    const QByteArray plan = "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task><UID>1</UID><ID>1</ID>"
                            "<Name>one</Name></Task></Tasks></Project>";
    const QString source = write(QStringLiteral("plan.xml"), plan);
    // Shared by all calls of run: the project holds no plan before the first import, so no
    // overwrite question comes then. From the second call on, a yes is queued as the third answer.
    bool first = true;
    auto run = [&](const QString &path) {
        ModalAnswers answers;
        choose(answers, path);
        answerProjectDialog(answers, false);
        if (!first)
            answers.yes(); // overwrite the plan imported before
        first = false;
        panel.slotImport();
        return answers.texts;
    };
    EXPECT_EQ(run(source).last(), QStringLiteral("导入成功,为避免计划冲突请及时提交数据！"));
    QFile copy(folder + QStringLiteral("plan.xml"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), plan);
    // The same QFile object is opened again after later runs, and open fails on a file that is
    // still open.
    copy.close();
    // The same name again: the copy follows the newer file.
    const QByteArray newer = QByteArray(plan).replace("one", "two");
    write(QStringLiteral("plan.xml"), newer);
    run(source);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), newer);
    copy.close();
    // The stored copy itself chosen: kept as it is.
    EXPECT_EQ(run(folder + QStringLiteral("plan.xml")).last(), QStringLiteral("导入成功,为避免计划冲突请及时提交数据！"));
    // Source and target were one and the same file in this run. Removing the target before copying
    // would have destroyed the plan, so its content is read back.
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), newer);
    copy.close();
    EXPECT_EQ(column(QStringLiteral("name")), QStringList{"two=two"});
    // A folder that cannot hold the copy: reported, the name stays the old one.
    QDir(folder).removeRecursively();
    // A plain file takes the folder's name, so neither the folder nor a copy inside it can be
    // created. Unlike withdrawn write rights, this holds for a root user too.
    QFile blocker(Singleton<Global>::instance()->projectDir + QStringLiteral("/ScheduleFile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString other = write(QStringLiteral("other.xml"), plan);
    const QStringList texts = run(other);
    EXPECT_TRUE(texts.contains(QStringLiteral("进度计划文件无法复制到项目的ScheduleFile文件夹！")));
    EXPECT_EQ(storedFileName(), QStringLiteral("plan.xml"));
}

TEST_F(ImportCommandTest, TheKeptCopyIsReplacedWithoutAMomentUnderNoName)
{
    Panel panel;
    const QByteArray plan = "<Project xmlns=\"http://schemas.microsoft.com/project\"><Tasks><Task><UID>1</UID><ID>1</ID>"
                            "<Name>one</Name></Task></Tasks></Project>";
    const QString source = write(QStringLiteral("plan.xml"), plan);
    auto run = [&](bool overwrite) {
        ModalAnswers answers;
        choose(answers, source);
        answerProjectDialog(answers, false);
        if (overwrite)
            answers.yes();
        panel.slotImport();
    };
    run(false);
    ASSERT_TRUE(QFile::exists(scheduleFolder() + QStringLiteral("plan.xml")));
    // Every event of the folder while the copy is replaced: the recorded
    // name may be moved onto, never unlinked or moved away.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is on the folder, not on the file, because a rename onto a name is reported by the
    // directory that holds it.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(scheduleFolder()).constData(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
              0);
    const QByteArray newer = QByteArray(plan).replace("one", "two");
    write(QStringLiteral("plan.xml"), newer);
    run(true);
    QStringList events;
    // The inotify_event records are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        // One read can deliver several records of different length: a fixed header followed by len
        // bytes of name with padding. The step at the end of the loop must add both.
        for (char *at = buffer; at < buffer + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(at);
            const QString name = e->len ? QFile::decodeName(e->name) : QString();
            // Events of other names, such as a temporary file in the same folder, are left out of
            // the list.
            if (name == QLatin1String("plan.xml"))
                events << ((e->mask & IN_MOVED_TO) ? QStringLiteral("moved onto") : QStringLiteral("gone"));
            at += sizeof(inotify_event) + e->len;
        }
    }
    close(watch);
    // Exactly one rename onto the name is accepted. A delete followed by a copy would add "gone",
    // and writing into the old file in place would leave the list empty.
    EXPECT_EQ(events, QStringList{QStringLiteral("moved onto")});
    QFile copy(scheduleFolder() + QStringLiteral("plan.xml"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), newer);
}

TEST_F(ImportCommandTest, CloudLockOnTheConstructionScheduleOnly)
{
    testsupport::CloudTestServer cloud;
    Global *g = Singleton<Global>::instance();
    g->token = QStringLiteral("Bearer t");
    g->tenantID = QStringLiteral("7");
    g->projectId = 9001;
    // The server is given the same token and tenant as Global, so that the panel's requests match
    // what it expects.
    cloud.setCredentials(g->token, g->tenantID);
    NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
    g->collaborationService = cloud.collaborationBase();
    g->orgId = cloud.org();
    // The project stands at revision 0 of the schedule while the server gets a row of its own
    // below, so a change by another member is waiting.
    appendRow(table(QStringLiteral("table_revision")), {{"table_name", "schedule"}, {"current_revision", 0}});
    Json::Value row;
    row["id"] = "5";
    row["name"] = "remote";
    cloud.putRow(0, QStringLiteral("schedule"), row); // the collaboration tables sit under project 0

    // Added before the panel is built, so that its type box can offer the entry picked by index 1
    // further down.
    const QVTRecord total = appendRow(table(QStringLiteral("plan_customer_category")), {{"name", QStringLiteral("总")}, {"type", 1}});
    Q_UNUSED(total);
    Panel panel;
    const QString path = write(QStringLiteral("plan.txt"), "x");
    {
        ModalAnswers answers;
        answers.push([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        panel.slotImport();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("检测到已有其他成员对进度计划修改，请先更新数据！")});
    }
    // The production plans are not locked: the file dialog comes.
    panel.m_pcbScheduleType->setCurrentIndex(1);
    // Without the switch to kind 1 the rest would merely meet the lock again, so the test stops
    // here if it failed.
    ASSERT_EQ(CurrentSchedulePlan::instance()->kind(), 1);
    {
        ModalAnswers answers;
        bool chosen = false;
        answers.push([&](QWidget *w) {
            // Tells the file dialog from a message box; rejecting it keeps an import from
            // starting.
            chosen = qobject_cast<QFileDialog *>(w) != nullptr;
            qobject_cast<QDialog *>(w)->reject();
        });
        panel.slotImport();
        EXPECT_TRUE(chosen);
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    // The service bases and the Global fields outlive this test, while the server ends with it.
    // They are emptied so that a later test does not call an address where nothing answers.
    NetworkDataServer::setServiceBases(QString(), QString());
    g->collaborationService.clear();
    g->token.clear();
    g->tenantID.clear();
    Q_UNUSED(path);
}
