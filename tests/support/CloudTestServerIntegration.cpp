// The product service's integration lists of a project, the organisation's
// users and the refresh requests, answered from lists kept in the store;
// the quality, safety, comment and drawing-problem lists come in pages.
#include "CloudTestServer.h"

#include "CloudTestJson.h"

#include <QSqlQuery>
#include <QVariant>


namespace testsupport {

namespace {

using Request = LoopbackHttpServer::Request;
using Reply = LoopbackHttpServer::Reply;

using cloudjson::parse;

// Only code 401 also becomes the HTTP status. Other failures, such as 500 for the plan refresh,
// travel as HTTP 200 with the code in the body.
Reply envelope(int code, const Json::Value &data, const QString &message = QString())
{
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["message"] = message.toStdString();
    root["data"] = data;
    return LoopbackHttpServer::json(cloudjson::write(root), code == 401 ? 401 : 200);
}

// Pages count from 1, and callers raise page and size to at least 1 first. With 5 rows and size 2,
// page 3 starts at index 4 and holds one row; page 4 starts at 6, beyond the end, and is empty.
Json::Value slice(const Json::Value &rows, int page, int size)
{
    Json::Value part(Json::arrayValue);
    for (Json::ArrayIndex i = Json::ArrayIndex((page - 1) * size); i < rows.size() && int(i) < page * size; ++i)
        part.append(rows[i]);
    return part;
}

} // namespace

void CloudTestServer::putIntegrationList(quint64 project, const QString &list, const Json::Value &rows)
{
    // The list is stored whole as one JSON text. Replacing an earlier one relies on a unique key
    // of the table, and integrationList reads just the first row it finds.
    exec(QStringLiteral("INSERT OR REPLACE INTO integration_lists (project, list, body) VALUES (?, ?, ?)"),
         {project, list, cloudjson::write(rows)});
}

void CloudTestServer::putOrgUsers(const Json::Value &users)
{
    // Users share the table of the project lists under project 0, with the organisation in the
    // list name, as in "users:7". The users route builds the same key from its path, so both must
    // change together.
    putIntegrationList(0, QStringLiteral("users:") + QString::number(m_org), users);
}

Json::Value CloudTestServer::integrationList(quint64 project, const QString &list) const
{
    // A list that was never put reads as an empty array, so its route answers code 0 with no rows
    // instead of an error.
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("SELECT body FROM integration_lists WHERE project = ? AND list = ?"));
    query.addBindValue(project);
    query.addBindValue(list);
    query.exec();
    return query.next() ? parse(query.value(0).toByteArray()) : Json::Value(Json::arrayValue);
}

bool CloudTestServer::productHeadersOk(const Request &request) const
{
    // All three headers must match exactly; guarded() runs this check before any handler of the
    // integration routes.
    return request.header("Authorization") == m_token.toUtf8() && request.header("endpoint") == "PC"
           && request.header("x-tenant-id") == m_tenant.toUtf8();
}

void CloudTestServer::addIntegrationRoutes()
{
    // The integration requests name the product; the plan refresh does not.
    auto guarded = [this](const std::function<Reply(const Request &, quint64)> &handler, bool product = true) {
        // The returned function runs when a request arrives, long after addIntegrationRoutes has
        // returned, so handler and product are captured by value. A refused request never reaches
        // the handler and therefore changes no counter.
        return [this, handler, product](const Request &r) {
            if (!productHeadersOk(r)
                || (product && r.queryValue(QStringLiteral("product")) != QLatin1String("ZYV_MIREL_BOARD")))
                return envelope(401, Json::Value(), QStringLiteral("unauthorized"));
            return handler(r, r.params.value(QStringLiteral("p")).toULongLong());
        };
    };
    // Lists sent whole.
    const struct
    {
        // list is the name under which putIntegrationList stored the rows. A spelling that differs
        // between the two raises no error: the route just answers an empty list.
        const char *method, *path, *list;
    } whole[] = {{"GET", "/mirel/projects/{p}/blueprintCategory/list", "blueprintCategory"},
                 {"GET", "/mirel/projects/{p}/blueprintMajor/list", "blueprintMajor"},
                 {"POST", "/mirel/projects/{p}/blueprintForm/zyv/integrate", "blueprintForm"},
                 {"GET", "/mirel/projects/{p}/disclosure/category/list", "disclosureCategory"},
                 {"POST", "/mirel/projects/{p}/disclosure/integration", "disclosure"},
                 {"POST", "/mirel/projects/{p}/nodeModel/integration/list", "nodeModel"},
                 {"POST", "/mirel/projects/{p}/integration/project/file/list", "projectFile"},
                 {"GET", "/mirel/projects/{p}/schemeManage/scheme/level/list", "schemeLevel"},
                 {"POST", "/mirel/projects/{p}/schemeManage/integration", "scheme"},
                 {"GET", "/mirel/projects/{p}/schemeManage/attaches", "schemeAttaches"}};
    for (const auto &w : whole) {
        // The handler keeps its own copy of the name, because the table is local to this method
        // and gone by the time requests come.
        const QString list = QString::fromLatin1(w.list);
        m_http.route(w.method, QString::fromLatin1(w.path),
                     guarded([this, list](const Request &, quint64 project) {
                         return envelope(0, integrationList(project, list));
                     }));
    }
    // Refreshes of the service's own lists.
    for (const char *what : {"quality", "safety", "product"}) {
        const QString name = QString::fromLatin1(what);
        m_http.route("GET", QStringLiteral("/mirel/projects/{p}/integration/%1/refresh").arg(name),
                     guarded([this, name](const Request &, quint64) {
                         // Counted before the fault is looked at, so refreshes("product") includes
                         // requests that were answered with a failure.
                         ++m_refreshes[name];
                         // m_failPlanRefresh is read at each request, so a test can switch the
                         // fault on and off while the server runs. The quality and safety
                         // refreshes ignore it.
                         if (name == QLatin1String("product") && m_failPlanRefresh)
                             return envelope(500, Json::Value(), QStringLiteral("plan refresh failed"));
                         return envelope(0, Json::Value());
                     }, name != QLatin1String("product")));
    }
    // Inspections: the page asked for in the body.
    for (const char *what : {"quality", "safety"}) {
        const QString list = QString::fromLatin1(what);
        m_http.route("POST", QStringLiteral("/mirel/projects/{p}/integration/%1/list").arg(list),
                     guarded([this, list](const Request &r, quint64 project) {
                         const Json::Value body = parse(r.body);
                         // A missing pageNum reads as 0 and becomes page 1; a missing pageSize
                         // likewise becomes 1, which gives one row per page.
                         const int page = qMax(1, body["pageNum"].asInt());
                         const int size = qMax(1, body["pageSize"].asInt());
                         // The list is read from the store for each page, so rows put between two
                         // requests show up in the next page and in its totals.
                         const Json::Value rows = integrationList(project, list);
                         Json::Value data(Json::objectValue);
                         data["pageNum"] = page;
                         data["pageSize"] = size;
                         // Counts the whole list, not the rows of this page, so a client can tell
                         // when it has them all.
                         data["total"] = rows.size();
                         // Rounds up: 5 rows at size 2 give (5 + 2 - 1) / 2 = 3 pages, and an
                         // empty list gives 0.
                         data["pages"] = int((rows.size() + Json::ArrayIndex(size) - 1) / Json::ArrayIndex(size));
                         data["list"] = slice(rows, page, size);
                         return envelope(0, data);
                     }));
    }
    // Comments and drawing problems: the page asked for in the query.
    const struct
    {
        const char *path, *list;
    } records[] = {{"/mirel/projects/{p}/zyvIntegrationMark/marks/get", "marks"},
                   {"/mirel/projects/{p}/blueprintProblem/list", "blueprintProblem"}};
    for (const auto &e : records) {
        const QString list = QString::fromLatin1(e.list);
        m_http.route("POST", QString::fromLatin1(e.path), guarded([this, list](const Request &r, quint64 project) {
                         // A missing or non-numeric value converts to 0 and is raised to 1, as for
                         // the inspections.
                         const int page = qMax(1, r.queryValue(QStringLiteral("currentPage")).toInt());
                         const int size = qMax(1, r.queryValue(QStringLiteral("pageSize")).toInt());
                         const Json::Value rows = integrationList(project, list);
                         Json::Value data(Json::objectValue);
                         // Same paging as the inspections but under other field names:
                         // currentPage, totalCount, totalPage and records in place of pageNum,
                         // total, pages and list.
                         data["currentPage"] = page;
                         data["pageSize"] = size;
                         data["totalCount"] = rows.size();
                         data["totalPage"] =
                             int((rows.size() + Json::ArrayIndex(size) - 1) / Json::ArrayIndex(size));
                         // A page past totalPage gives an empty array with code 0, not an error.
                         data["records"] = slice(rows, page, size);
                         return envelope(0, data);
                     }));
    }
    // The organisation's users (project members and the user table).
    m_http.route("GET", QStringLiteral("/mirel/users/orgs/{p}/list"), guarded([this](const Request &, quint64 org) {
                     // Here {p} carries the organisation, which guarded() passes on in the
                     // project's place. An organisation without stored users gets an empty list.
                     return envelope(0, integrationList(0, QStringLiteral("users:") + QString::number(org)));
                 }));
}

} // namespace testsupport
