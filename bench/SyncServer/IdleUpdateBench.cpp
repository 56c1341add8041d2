// The project update that finds nothing new (every open of a cloud
// project) against a loopback cloud whose services answer with empty
// lists, next to the same requests sent bare in the same order through the
// program's HTTP client. Prints both times and the ratio update / bare
// (judged: update <= 1 s, ratio <= 1.3) on each side's first run and warm
// (the median of the 24 runs after it), with met / not met, and the steps
// where the two differ. Each side's first run is the first use of the
// HTTP client in its process: the bare side's is replayed by a process of
// its own (this program, started with --bare-first and the requests'
// file), since in this one the update has warmed the client before.
#include "BenchProject.h"
#include "BenchTiming.h"
#include "LoopbackHttpServer.h"
#include "NetworkDataServer.h"
#include "SyncServer.h"

#include <Global.h>
#include <HttpRequest.h>
#include <MirelProject.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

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

// The requests of a round, for the process that replays them first.
bool saveRequests(const QString &path, const QList<LoopbackHttpServer::Request> &requests)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out << qint32(requests.size());
    for (const LoopbackHttpServer::Request &r : requests)
        out << r.method << r.rawTarget << r.body;
    return out.status() == QDataStream::Ok;
}

QList<LoopbackHttpServer::Request> loadRequests(const QString &path)
{
    QList<LoopbackHttpServer::Request> requests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    QDataStream in(&file);
    qint32 n = 0;
    in >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        LoopbackHttpServer::Request r;
        in >> r.method >> r.rawTarget >> r.body;
        requests.append(r);
    }
    return requests;
}

// The bare side's first round in a process of its own, in ms; 0 when it
// could not be had.
double bareFirstInOwnProcess(const QString &program, const QString &requestsPath)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--bare-first"), requestsPath});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return 0;
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : 0;
}

// A side's round in steps, in milliseconds: from its start to each request's
// arrival at the server (the work before that request and the answer to the
// one before it), and from the last request to the round's end.
std::vector<double> stepTimes(const QList<LoopbackHttpServer::Request> &sent, qint64 startNsecs, qint64 endNsecs)
{
    std::vector<double> steps;
    qint64 last = startNsecs;
    for (const LoopbackHttpServer::Request &r : sent) {
        steps.push_back((r.receivedNsecs - last) / 1e6);
        last = r.receivedNsecs;
    }
    steps.push_back((endNsecs - last) / 1e6);
    return steps;
}

// "GET /mirel/projects/{id}/nodeModelFileHistory": the path with its ids
// left out.
QString stepName(const LoopbackHttpServer::Request &r)
{
    QStringList segments = r.path().split(QLatin1Char('/'));
    for (QString &segment : segments) {
        bool number = false;
        segment.toULongLong(&number);
        if (number)
            segment = QStringLiteral("{id}");
    }
    return QString::fromLatin1(r.method) + QLatin1Char(' ') + segments.join(QLatin1Char('/'));
}

// Each step of the update beside the same step of the bare replay, on the
// first round and warm, where the two differ by at least minMs.
void printSteps(const QStringList &names, const std::vector<benchtiming::Rounds> &update,
                const std::vector<benchtiming::Rounds> &bare, double minMs)
{
    std::printf("  where the time goes (no goal): the steps up to each request, then after the last, where update and "
                "bare differ by %.2f ms or more (both sides' first rounds in this process):\n",
                minMs);
    for (size_t i = 0; i < update.size(); ++i) {
        const double first = update[i].first - bare[i].first;
        const double warm = update[i].warm() - bare[i].warm();
        if (first < minMs && first > -minMs && warm < minMs && warm > -minMs)
            continue;
        const QString name = int(i) < names.size() ? QStringLiteral("up to ") + names.at(int(i))
                                                   : QStringLiteral("after the last request");
        std::printf("    %-62s first %.2f / %.2f ms, warm %.2f / %.2f ms (update / bare)\n", qPrintable(name),
                    update[i].first, bare[i].first, update[i].warm(), bare[i].warm());
    }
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
    if (argc == 3 && qstrcmp(argv[1], "--bare-first") == 0) {
        // The same start as the update's first round: the project open,
        // then the first requests of this process.
        const QList<LoopbackHttpServer::Request> requests = loadRequests(QString::fromLocal8Bit(argv[2]));
        if (requests.isEmpty())
            return 1;
        std::printf("%.3f\n", bareSeconds(server, requests) * 1e3);
        MirelProject::instance()->close();
        return 0;
    }
    NetworkDataServer::setServiceBases(server.baseUrl() + QStringLiteral("mirel/"), server.baseUrl() + QStringLiteral("collab/"));
    Singleton<Global>::instance()->collaborationService = server.baseUrl() + QStringLiteral("collab/");
    SyncServer *sync = SyncServer::instance();
    benchtiming::Rounds update, bare;
    std::vector<benchtiming::Rounds> updateSteps, bareSteps;
    QStringList names;
    int requests = 0;
    for (int run = 0; run < 25; ++run) {
        const int first = server.requests().size();
        sync->setLastError(nullptr);
        QElapsedTimer clock;
        const qint64 updateStart = server.clockNsecs();
        clock.start();
        const bool ok = sync->update();
        const double s = clock.nsecsElapsed() / 1e9;
        const qint64 updateEnd = server.clockNsecs();
        if (!ok || sync->lastError()) {
            std::fprintf(stderr, "update failed: %s\n",
                         sync->lastError() ? qPrintable(sync->lastError()->message()) : "no error");
            return 1;
        }
        const QList<LoopbackHttpServer::Request> sent = server.requests().mid(first);
        requests = sent.size();
        update.add(s * 1e3);
        const qint64 bareStart = server.clockNsecs();
        bare.add(bareSeconds(server, sent) * 1e3);
        const qint64 bareEnd = server.clockNsecs();
        const std::vector<double> ours = stepTimes(sent, updateStart, updateEnd);
        const std::vector<double> theirs = stepTimes(server.requests().mid(first + sent.size()), bareStart, bareEnd);
        if (run == 0) {
            const QString requestsPath = dir.filePath(QStringLiteral("requests.bin"));
            const double bareFirst = saveRequests(requestsPath, sent)
                                         ? bareFirstInOwnProcess(QCoreApplication::applicationFilePath(), requestsPath)
                                         : 0;
            if (bareFirst <= 0) {
                std::fprintf(stderr, "the bare side's first round in a process of its own failed\n");
                return 1;
            }
            bare.first = bareFirst;
            for (const LoopbackHttpServer::Request &r : sent)
                names.append(stepName(r));
            updateSteps.resize(ours.size());
            bareSteps.resize(ours.size());
        }
        if (ours.size() != updateSteps.size() || theirs.size() != bareSteps.size()) {
            std::fprintf(stderr, "round %d sent %d requests, the first round %d\n", run, requests, names.size());
            return 1;
        }
        for (size_t i = 0; i < ours.size(); ++i) {
            updateSteps[i].add(ours[i]);
            bareSteps[i].add(theirs[i]);
        }
    }
    std::printf("update finding nothing new: %d requests\n", requests);
    benchtiming::printGoal("  update, first call", update.first, 1000);
    benchtiming::printRatio("  update / bare", "update", update, "bare", bare, 1.3);
    printSteps(names, updateSteps, bareSteps, 0.15);
    MirelProject::instance()->close();
    return 0;
}
