/*
 * Refills the project's view tables from the integration services. The constructor builds a fixed
 * list of tasks, each pairing a request with the function that merges its reply. run() clears the
 * tables and works through the list inside one model transaction, so the tables change together or
 * not at all. The tasks call back into get() and post(), which share one network manager and the
 * same headers. A task's error text ends up in m_errorText, while an exception is passed on to the
 * caller after the rollback.
 */
#include "SyncZyvViewServer.h"

#include "LumoraSettings.h"
#include "MergeBlueprintProblem.h"
#include "MergeDisclosureIntegration.h"
#include "MergeModelPoint.h"
#include "MergeNodeModelIntegration.h"
#include "MergeProjectFile.h"
#include "MergeQualitySafetyList.h"
#include "MergeSchemeManage.h"
#include "MergeSchemeManageAttaches.h"
#include "MergeVirtualIntegrate.h"
#include "MergeZYVIntegrate.h"
#include "MergeZYVIntegrationMark.h"
#include "MergeZYVViewTable.h"
#include "NetworkDataServer.h"
#include "SyncZyvViewGetTask.h"
#include "SyncZyvViewMultiTask.h"
#include "SyncZyvViewPostTask.h"

#include <Global.h>
#include <MirelProject.h>
#include <QVTModel.h>
#include <ZYVProgressBar.h>

#include <QNetworkAccessManager>
#include <QUrl>

namespace SyncZYVViewSpace {

namespace {

// withPage() searches the paged bodies for the exact text of the first page number, such as
// "pageNum":1, with its comma. A space added there would make each later request ask for page 1
// again.
const QByteArray kB1 = R"({"pageNum":1,"pageSize":10000,"condition":{"type":0}})";
const QByteArray kB2 = R"({"pageNum":1,"pageSize":10000,"condition":{"type":1}})";
const QByteArray kB3 = R"({"signStatus":0,"categoryIds":[],"majorId":"","creatorIds":[],"createEndTime":null})";
const QByteArray kB4 = R"({"startTime":"","endTime":"","status":[0,1,2],"categoryId":""})";
const QByteArray kB5 = "[]";
const QByteArray kB6 = R"({"currentPage":1,"pageSize":10000})";
const QByteArray kB7 = R"({"status":null,"categoryId":null,"levelId":null,"responsibleId":null,"startTime":"","endTime":""})";

// Wraps a merger class as a task's merge function. The arguments are captured by value because the
// function is called long after buildTasks() has returned, and each call works on a fresh merger.
template <class Merger, class... Args>
SyncZyvViewTask::MergeFunction mergeWith(Args... args)
{
    return [=](QJsonValue &data, QString &errorText) {
        Merger merger(args...);
        if (merger.run(data))
            return true;
        errorText = merger.errorText();
        return false;
    };
}

SyncZyvViewTask::MergeFunction mergeTable(const QString &table)
{
    return [=](QJsonValue &data, QString &errorText) {
        MergeZYVViewTable merger(table);
        if (merger.run(data))
            return true;
        errorText = merger.errorText();
        return false;
    };
}

// The same request with the first page's number replaced.
QByteArray withPage(QByteArray body, const QByteArray &key, int page)
{
    // For key pageNum and page 3, "pageNum":1, becomes "pageNum":3, in the copy passed in. The
    // comma in the search text keeps a number such as 10 from matching.
    return body.replace("\"" + key + "\":1,", "\"" + key + "\":" + QByteArray::number(page) + ',');
}

} // namespace

SyncZyvViewServer::SyncZyvViewServer(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    buildTasks();
}

SyncZyvViewServer::~SyncZyvViewServer()
{
    // Only top-level tasks are in this list; a multi task deletes its own subtasks.
    qDeleteAll(m_tasks);
}

// The tables that clearTables() empties before a pull. A table filled by a new task must be added
// here, or that step will not empty it.
QStringList SyncZyvViewServer::tableNames()
{
    return {QStringLiteral("quality_safety"),
            QStringLiteral("model_point"),
            QStringLiteral("blueprint_category"),
            QStringLiteral("blueprint_major"),
            QStringLiteral("virtual_zyv_integrate"),
            QStringLiteral("t_yeskar_user"),
            QStringLiteral("disclosure_category"),
            QStringLiteral("virtual_disclosure_integration"),
            QStringLiteral("virtual_node_model_integration"),
            QStringLiteral("virtual_zyv_integration_mark"),
            QStringLiteral("blueprint_problem"),
            QStringLiteral("virtual_project_file"),
            QStringLiteral("scheme_level"),
            QStringLiteral("virtual_scheme_integration")};
}

// The order of the add() calls is the order in which run() sends the requests. The project and
// organisation ids are read once here, so the object serves the project that was open when it was
// constructed.
void SyncZyvViewServer::buildTasks()
{
    const QString base = NetworkDataServer::mirelServiceUrl();
    const QString project = MirelProject::instance()->projectIdText();
    const QString org = QString::number(Singleton<Global>::instance()->orgId);
    // arg() gives its first value to the lowest-numbered marker, so %0 becomes the service base
    // and %1 the id.
    auto url = [&](const char *path, const QString &id) { return QString::fromUtf8(path).arg(base, id); };
    auto get = [&](const char *path, const QString &name = QString()) {
        return new SyncZyvViewGetTask(this, url(path, project), name);
    };
    auto post = [&](const char *path, const QByteArray &body, const QString &name = QString()) {
        return new SyncZyvViewPostTask(this, url(path, project), body, name);
    };
    // An empty merge function is accepted for multi tasks, whose subtasks carry their own.
    auto add = [&](SyncZyvViewTask *task, const SyncZyvViewTask::MergeFunction &merge) {
        if (merge)
            task->setMergeFunction(merge);
        m_tasks.append(task);
    };

    // Each row becomes one multi task. The type given to the merger equals the one in the body's
    // condition, 0 with kB1 and 1 with kB2, so the two must be changed together.
    const struct
    {
        const char *name, *refresh, *list;
        QByteArray body;
        int type;
    } inspections[] = {
        {"质量管理", "%0projects/%1/integration/quality/refresh?product=ZYV_MIREL_BOARD",
         "%0projects/%1/integration/quality/list?product=ZYV_MIREL_BOARD", kB1, 0},
        {"安全管理", "%0projects/%1/integration/safety/refresh?product=ZYV_MIREL_BOARD",
         "%0projects/%1/integration/safety/list?product=ZYV_MIREL_BOARD", kB2, 1}};
    for (const auto &i : inspections) {
        auto *multi = new SyncZyvViewMultiTask(this, QString::fromUtf8(i.name));
        // The refresh comes before the list, and if it fails the list is not requested. It is
        // given no merge function, as its reply fills no table here.
        multi->addTask(get(i.refresh));
        SyncZyvViewPostTask *list = post(i.list, i.body);
        // The address and body are copied for the paging function, which outlives this loop and
        // the inspections array.
        const QString address = list->url();
        const QByteArray body = i.body;
        list->setPaging(QStringLiteral("list"), QStringLiteral("pages"),
                        [address, body](int page) { return qMakePair(address, withPage(body, "pageNum", page)); });
        list->setMergeFunction(mergeWith<MergeQualitySafetyList>(i.type));
        multi->addTask(list);
        add(multi, nullptr);
    }
    add(get("%0projects/%1/blueprintCategory/list?product=ZYV_MIREL_BOARD", QStringLiteral("表单分类")),
        mergeTable(QStringLiteral("blueprint_category")));
    add(get("%0projects/%1/blueprintMajor/list?product=ZYV_MIREL_BOARD", QStringLiteral("表单专业")),
        mergeTable(QStringLiteral("blueprint_major")));
    add(post("%0projects/%1/blueprintForm/zyv/integrate?product=ZYV_MIREL_BOARD", kB3, QStringLiteral("关联表单")),
        mergeWith<MergeZYVIntegrate>());
    // Built without the get helper, because that fills in the project id and this address takes
    // the organisation id.
    add(new SyncZyvViewGetTask(this, url("%0users/orgs/%1/list?product=ZYV_MIREL_BOARD", org), QStringLiteral("用户信息")),
        mergeTable(QStringLiteral("t_yeskar_user")));
    add(get("%0projects/%1/disclosure/category/list?product=ZYV_MIREL_BOARD", QStringLiteral("交底分类")),
        mergeTable(QStringLiteral("disclosure_category")));
    add(post("%0projects/%1/disclosure/integration?product=ZYV_MIREL_BOARD", kB4, QStringLiteral("交底管理")),
        mergeWith<MergeDisclosureIntegration>());
    add(post("%0projects/%1/nodeModel/integration/list?product=ZYV_MIREL_BOARD", kB5, QStringLiteral("节点模型")),
        mergeWith<MergeNodeModelIntegration>());

    SyncZyvViewPostTask *marks =
        post("%0projects/%1/zyvIntegrationMark/marks/get?currentPage=1&pageSize=100000&product=ZYV_MIREL_BOARD", kB5,
             QStringLiteral("批注管理"));
    // The page number of this list is in the address: for page 2, currentPage=1& becomes
    // currentPage=2& while the body stays the same.
    const QString marksUrl = marks->url();
    marks->setPaging(QStringLiteral("records"), QStringLiteral("totalPage"), [marksUrl](int page) {
        return qMakePair(QString(marksUrl).replace(QStringLiteral("currentPage=1&"),
                                                   QStringLiteral("currentPage=%1&").arg(page)),
                         kB5);
    });
    add(marks, mergeWith<MergeZYVIntegrationMark>());

    SyncZyvViewPostTask *problems =
        post("%0projects/%1/blueprintProblem/list?currentPage=1&pageSize=10000&product=ZYV_MIREL_BOARD", kB6,
             QStringLiteral("图纸问题"));
    // Here the page number is in both the address and the body, and both are changed so that they
    // agree.
    const QString problemsUrl = problems->url();
    problems->setPaging(QStringLiteral("records"), QStringLiteral("totalPage"), [problemsUrl](int page) {
        return qMakePair(QString(problemsUrl).replace(QStringLiteral("currentPage=1&"),
                                                      QStringLiteral("currentPage=%1&").arg(page)),
                         withPage(kB6, "currentPage", page));
    });
    add(problems, mergeWith<MergeBlueprintProblem>());

    add(post("%0projects/%1/integration/project/file/list?product=ZYV_MIREL_BOARD", kB5, QStringLiteral("项目资料")),
        mergeWith<MergeProjectFile>());

    // The levels, the schemes and their attachments run in this order under one name. The subtasks
    // have no names, since run() shows only those of top-level tasks.
    auto *schemes = new SyncZyvViewMultiTask(this, QStringLiteral("方案管理"));
    SyncZyvViewTask *levels = get("%0projects/%1/schemeManage/scheme/level/list?product=ZYV_MIREL_BOARD");
    levels->setMergeFunction(mergeTable(QStringLiteral("scheme_level")));
    schemes->addTask(levels);
    SyncZyvViewTask *list = post("%0projects/%1/schemeManage/integration?product=ZYV_MIREL_BOARD", kB7);
    list->setMergeFunction(mergeWith<MergeSchemeManage>());
    schemes->addTask(list);
    SyncZyvViewTask *attaches = get("%0projects/%1/schemeManage/attaches?product=ZYV_MIREL_BOARD");
    attaches->setMergeFunction(mergeWith<MergeSchemeManageAttaches>());
    schemes->addTask(attaches);
    add(schemes, nullptr);
}

// Called for each request, so the access token and tenant are read afresh and a token renewed
// during a long pull is used by the next task.
HttpCall SyncZyvViewServer::buildRequest(const QString &url)
{
    const Global *g = Singleton<Global>::instance();
    HttpCall call;
    call.url = url;
    call.headers = {{"Content-Type", "application/json"},
                    {"Authorization", g->accessToken().toLocal8Bit()},
                    {"endpoint", "PC"},
                    {"x-tenant-id", g->tenantID.toLocal8Bit()}};
    NetworkDataServer::applyDeadlines(call);
    // The service's own address is added to the configured origins for this call.
    call.authorizedOrigins = LumoraSettings::current().authorizedOrigins();
    call.authorizedOrigins.append(QUrl(NetworkDataServer::mirelServiceUrl(), QUrl::TolerantMode));
    return call;
}

HttpResult SyncZyvViewServer::get(const QString &url)
{
    HttpCall call = buildRequest(url);
    call.manager = m_manager;
    return HttpRequest::send(call);
}

HttpResult SyncZyvViewServer::post(const QString &url, const QByteArray &body)
{
    HttpCall call = buildRequest(url);
    call.method = "POST";
    call.body = body;
    call.manager = m_manager;
    return HttpRequest::send(call);
}

// run() calls this inside its transaction, so a rollback brings the old rows back. A table the
// project does not have is skipped.
void SyncZyvViewServer::clearTables()
{
    m_errorText.clear();
    MirelProject *project = MirelProject::instance();
    for (const QString &name : tableNames()) {
        QVTTable table = project->zyvViewTable(name);
        if (!table.isNull())
            table.clear();
    }
}

// Undoes the open transaction and closes the update begun with it. It does nothing once the
// transaction is closed, which lets run() call it after the commit as well.
void SyncZyvViewServer::rollbackIfOpen()
{
    QVTModel model = MirelProject::instance()->zyvViewModel();
    if (!model.isNull() && model.inTransaction()) {
        model.rollback();
        model.endUpdate();
    }
}

// Returns false with m_errorText set when the model is not loaded or a task fails. A null progress
// bar is allowed.
bool SyncZyvViewServer::run(std::shared_ptr<ZYVProgressBar> progress)
{
    QVTModel model = MirelProject::instance()->zyvViewModel();
    if (model.isNull()) {
        m_errorText = QStringLiteral("ZyvView.qvt is not loaded");
        return false;
    }
    // The update is opened before the transaction and closed after it, on the commit path and in
    // rollbackIfOpen() alike.
    model.beginUpdate();
    model.beginTransaction();
    try {
        clearTables();
        for (SyncZyvViewTask *task : qAsConst(m_tasks)) {
            if (progress && !task->name().isEmpty()) {
                progress->SetDescription(
                    (QStringLiteral("正在下载 ZYV集成-") + task->name() + QStringLiteral(" 数据...")).toStdWString().c_str());
                progress->repaint();
            }
            // One failure gives up the whole pull: if the fourth task fails, what the first three
            // merged is rolled back with the clearing.
            if (!task->RunTask()) {
                m_errorText = task->errorText();
                rollbackIfOpen();
                return false;
            }
        }
    } catch (...) {
        // Without this an exception from a merger would leave the transaction open. It is thrown
        // on unchanged, and SyncServer::update() catches the KRVException kind.
        rollbackIfOpen();
        throw;
    }
    model.endTransaction();
    model.endUpdate();
    rollbackIfOpen();
    return true;
}

} // namespace SyncZYVViewSpace
