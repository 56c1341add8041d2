/*
 * Runs the default fetch function against two loopback servers and checks which requests carry the
 * user's token and what a failed request leaves in its error text. The token and the configured
 * service address are read from the shared Global object, which the test changes between requests
 * and discards at the end.
 */
#include <LoopbackHttpServer.h>
#include <ProjectUpgrade.h>

#include <Global.h>

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The id-mapping request goes through the program's HTTP client: the
// user's token reaches only configured service hosts, also after a redirect.
TEST(ProjectUpgradeFetch, TokenOnlyForConfiguredHosts)
{
    testsupport::LoopbackHttpServer server;
    testsupport::LoopbackHttpServer elsewhere;
    server.setJson("/map", R"({"code":0,"data":[]})");
    elsewhere.setJson("/map", R"({"code":0,"data":[]})");
    testsupport::LoopbackHttpServer::Reply away;
    away.status = 302;
    away.headers.append(qMakePair(QByteArray("Location"), QByteArray((elsewhere.baseUrl() + "map").toUtf8())));
    server.setReply("/away", away);

    Global *g = Singleton<Global>::instance();
    g->token = QStringLiteral("Bearer USERTOKEN");
    // Taken once, before a service address is set: the cases below pass only if the address is
    // looked up at each call.
    const ProjectUpgrade::Fetch fetch = ProjectUpgrade::defaultFetch();
    struct Case
    {
        const char *label;
        QString service;
        QString target;
        bool serverGetsToken;
    } cases[] = {
        {"host not configured", QString(), "map", false},
        {"same server under another name", server.baseUrl().replace("127.0.0.1", "localhost"), "map", false},
        {"configured host", server.baseUrl(), "map", true},
        {"configured host redirecting elsewhere", server.baseUrl(), "away", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        g->productServiceUrl = c.service;
        QJsonObject reply;
        QString error;
        ASSERT_TRUE(fetch(server.baseUrl() + c.target, &reply, &error)) << error.toStdString();
        EXPECT_EQ(reply.value("code").toInt(-1), 0);
        // Both sides are negated: the header must be missing exactly when the case expects no
        // token. For the redirect this is the request for "away" itself.
        EXPECT_EQ(server.requests().last().header("Authorization").isEmpty(), !c.serverGetsToken);
    }
    // The redirect case alone leads to the second server, hence one request, and the token must
    // not have followed it.
    ASSERT_EQ(elsewhere.requests().size(), 1);
    EXPECT_TRUE(elsewhere.requests().last().header("Authorization").isEmpty());

    // A failure carries the transport's text without the address's secrets.
    server.setReply("/fail", 500, "no");
    QJsonObject reply;
    QString error;
    EXPECT_FALSE(fetch(server.baseUrl() + "fail?token=QSECRET", &reply, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("QSECRET"));
    Singleton<Global>::destory();
}

} // namespace
