// Creating the plan server: "class not registered" until a class is registered.
#include <INetworkPlanServer.h>

#include <gtest/gtest.h>

namespace {
// Does nothing; it exists so that a registered class has an object to create.
class NullServer : public INetworkPlanServer
{
public:
    long openPlan(const QString &) override { return 0; }
    void jobs(QString *) override {}
    void holidays(QString *) override {}
    void setRealStart(int, quint32, long *) override {}
    void setRealFinish(int, quint32, long *) override {}
    void sendFilePath(const QString &) override {}
    void commitRealDates(bool, int, int, bool) override {}
    void afterImport(int) override {}
};
} // namespace

TEST(NetworkPlanServerTest, CreatedOnlyWhileAClassIsRegistered)
{
    // Starts out non-null to show that a failed creation clears the caller's pointer instead of
    // leaving the old server in it.
    std::unique_ptr<INetworkPlanServer> server = std::make_unique<NullServer>();
    EXPECT_EQ(netplan::createServer(server), netplan::kClassNotRegistered);
    EXPECT_EQ(server, nullptr);
    netplan::registerServerClass([] { return std::make_unique<NullServer>(); });
    EXPECT_EQ(netplan::createServer(server), 0);
    EXPECT_NE(server, nullptr);
    // Each registration replaces the one before. A factory that returns null gives the same answer
    // as no class at all.
    netplan::registerServerClass([] { return std::unique_ptr<INetworkPlanServer>(); });
    EXPECT_EQ(netplan::createServer(server), netplan::kClassNotRegistered);
    // An empty function takes the registration back, which also leaves no factory behind for later
    // tests in this process.
    netplan::registerServerClass({});
    EXPECT_EQ(netplan::createServer(server), netplan::kClassNotRegistered);
}
