/*
 * Points the process-wide service addresses, poll interval and LumoraSettings at the loopback
 * server and gives tests a client plus lookups over the requests that server received. TearDown
 * puts the shared settings back before the base fixture ends, since they would otherwise leak into
 * the next test.
 */
#pragma once
// A REST client whose services (product, collaboration, model-viewing
// cloud) all live on the test's loopback server, and a project folder.
#include "LumoraSettings.h"
#include "NetworkDataServer.h"
#include "TransferFixture.h"

#include <MirelProject.h>

#include <QDir>

// Makes the task queue callable from tests.
class Client : public NetworkDataServer
{
public:
    using NetworkDataServer::queueTask;
    using NetworkDataServer::waitForTasks;
};

class CloudTest : public TransferTest
{
protected:
    void SetUp() override
    {
        // Must run first: the lines below build paths and addresses from the base fixture's folder
        // and server.
        TransferTest::SetUp();
        Global *g = Singleton<Global>::instance();
        g->projectAppDir = dir.file(QStringLiteral("project/"));
        g->orgId = 77;
        QDir().mkpath(g->projectAppDir);
        NetworkDataServer::setServiceBases(url("/mirel/"), url("/collab/"));
        NetworkDataServer::setPollIntervalMs(20);
        LumoraSettings cloud;
        cloud.apiHost = url("/api");
        cloud.fileHost = url("/files");
        cloud.dataBagHost = url("/bags");
        cloud.appKey = QString(32, QLatin1Char('k'));
        cloud.appSecret = QString(32, QLatin1Char('s'));
        LumoraSettings::setCurrent(cloud);
    }
    void TearDown() override
    {
        NetworkDataServer::setServiceBases(QString(), QString());
        NetworkDataServer::setPollIntervalMs(2000);
        // SetUp does not touch the poll limit or the unpacker; they are reset for tests that
        // change them.
        NetworkDataServer::setMaxPolls(900);
        NetworkDataServer::setPackageUnpacker(nullptr);
        LumoraSettings::setCurrent(LumoraSettings());
        TransferTest::TearDown();
    }
    QString projectFile(const QString &relative) const
    {
        return Singleton<Global>::instance()->projectAppDir + relative;
    }
    // Searches from the newest request back and compares the path without its query, so "/a?x=1"
    // counts as "/a". Empty when nothing matches.
    QByteArray lastBody(const QString &path) const
    {
        for (int i = server.requests().size() - 1; i >= 0; --i) {
            if (server.requests().at(i).target.section(QLatin1Char('?'), 0, 0) == path)
                return server.requests().at(i).body;
        }
        return QByteArray();
    }
    // Requests of the path, whatever their query.
    int countPath(const QString &path) const
    {
        int n = 0;
        for (const auto &request : server.requests())
            n += request.target.section(QLatin1Char('?'), 0, 0) == path ? 1 : 0;
        return n;
    }
    // Same search as lastBody, but null when nothing matches, which tells a missing request from
    // one with an empty body.
    const testsupport::LoopbackHttpServer::Request *lastRequest(const QString &path) const
    {
        for (int i = server.requests().size() - 1; i >= 0; --i) {
            if (server.requests().at(i).target.section(QLatin1Char('?'), 0, 0) == path)
                return &server.requests().at(i);
        }
        return nullptr;
    }

    Client client;
};
