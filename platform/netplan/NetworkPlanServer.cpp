/*
 * Holds one factory for the whole process; registering replaces it, and each successful lookup
 * calls it anew.
 */
#include "INetworkPlanServer.h"

namespace netplan {

namespace {
ServerFactory &registered()
{
    // Built on first use, so registering from another file's static initializer works.
    static ServerFactory factory;
    return factory;
}
} // namespace

qint32 createServer(std::unique_ptr<INetworkPlanServer> &server)
{
    server.reset();
    if (!registered())
        return kClassNotRegistered;
    server = registered()();
    return server ? 0 : kClassNotRegistered;
}

void registerServerClass(ServerFactory factory)
{
    registered() = std::move(factory);
}

} // namespace netplan
