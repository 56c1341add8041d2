// The project update that finds nothing new (every open of a cloud
// project) against a loopback cloud whose services answer with empty
// lists, next to the same requests sent bare in the same order through the
// program's HTTP client. Prints both times and the ratio update / bare
// (judged: update <= 1 s, ratio <= 1.3) on each side's first run and warm
// (the median of the 24 runs after it), with met / not met.
#include "BenchProject.h"
#include "BenchTiming.h"
#include "LoopbackHttpServer.h"
#include "NetworkDataServer.h"
#include "SyncServer.h"

#include <Global.h>
#include <HttpRequest.h>
#include <MirelProject.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using testsupport::LoopbackHttpServer;

// Every service of the update answers with an empty result.
void answerEmpty(LoopbackHttpServer &server)
{
    const QByteArray emptyList = R"({"code":0,"message":"","data":[]})";
    const QByteArray emptyObject = R"({"code":0,"message":"","data":{}})";
    const QByteArray emptyPage = R"({"code":0,"message":"","data":{"pageNum":1,"pages":1,"list":[]}})";
    const QByteArray emptyRecords = R"({"code":0,"message":"","data":{"currentPage":1,"totalPage":1,"records":[]}})";
    for (const char *pattern : {"/collab/projects/{p}/cost/metadata/get", "/collab/projects/{p}/cost/allRevisions/get",
                                "/collab/orgs/{p}/datas/tables/revision/getfull", "/mirel/users/orgs/{p}/list",
                                "/mirel/projects/{p}/nodeModelFileHistory", "/mirel/projects/{p}/blueprintCategory/list",
                                "/mirel/projects/{p}/blueprintMajor/list", "/mirel/projects/{p}/disclosure/category/list",
                                "/mirel/projects/{p}/schemeManage/scheme/level/list",
                                "/mirel/projects/{p}/schemeManage/attaches"})
        server.route("GET", QString::fromLatin1(pattern),
                     [=](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(emptyList); });
    for (const char *pattern : {"/collab/projects/{p}/cost/pull", "/mirel/projects/{p}/blueprintForm/zyv/integrate",
                                "/mirel/projects/{p}/disclosure/integration", "/mirel/projects/{p}/nodeModel/integration/list",
                                "/mirel/projects/{p}/integration/project/file/list",
                                "/mirel/projects/{p}/schemeManage/integration"})
        server.route("POST", QString::fromLatin1(pattern),
                     [=](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(emptyList); });
    for (const char *what : {"quality", "safety", "product"})
        server.route("GET", QStringLiteral("/mirel/projects/{p}/integration/%1/refresh").arg(QLatin1String(what)),
                     [=](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(emptyObject); });
    for (const char *what : {"quality", "safety"})
        server.route("POST", QStringLiteral("/mirel/projects/{p}/integration/%1/list").arg(QLatin1String(what)),
                     [=](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(emptyPage); });
    for (const char *pattern : {"/mirel/projects/{p}/zyvIntegrationMark/marks/get", "/mirel/projects/{p}/blueprintProblem/list"})
        server.route("POST", QString::fromLatin1(pattern),
                     [=](const LoopbackHttpServer::Request &) { return LoopbackHttpServer::json(emptyRecords); });
}

// The requests of the update replayed bare, in the same order.
double bareSeconds(const LoopbackHttpServer &server, const QList<LoopbackHttpServer::Request> &requests)
{
    QElapsedTimer clock;
    clock.start();
    for (const LoopbackHttpServer::Request &r : requests) {
        HttpCall call;
        call.method = r.method;
        call.url = server.baseUrl() + QString::fromUtf8(r.rawTarget.mid(1));
        call.body = r.body;
        call.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer bench"}};
        if (!HttpRequest::send(call).ok())
            std::fprintf(stderr, "bare request failed: %s\n", r.rawTarget.constData());
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!openBenchProject(dir))
        return 1;
    LoopbackHttpServer server;
    answerEmpty(server);
    NetworkDataServer::setServiceBases(server.baseUrl() + QStringLiteral("mirel/"), server.baseUrl() + QStringLiteral("collab/"));
    Singleton<Global>::instance()->collaborationService = server.baseUrl() + QStringLiteral("collab/");
    SyncServer *sync = SyncServer::instance();
    benchtiming::Rounds update, bare;
    int requests = 0;
    for (int run = 0; run < 25; ++run) {
        const int first = server.requests().size();
        sync->setLastError(nullptr);
        QElapsedTimer clock;
        clock.start();
        const bool ok = sync->update();
        const double s = clock.nsecsElapsed() / 1e9;
        if (!ok || sync->lastError()) {
            std::fprintf(stderr, "update failed: %s\n",
                         sync->lastError() ? qPrintable(sync->lastError()->message()) : "no error");
            return 1;
        }
        const QList<LoopbackHttpServer::Request> sent = server.requests().mid(first);
        requests = sent.size();
        update.add(s * 1e3);
        bare.add(bareSeconds(server, sent) * 1e3);
    }
    std::printf("update finding nothing new: %d requests\n", requests);
    benchtiming::printGoal("  update, first call", update.first, 1000);
    benchtiming::printRatio("  update / bare", "update", update, "bare", bare, 1.3);
    MirelProject::instance()->close();
    return 0;
}
