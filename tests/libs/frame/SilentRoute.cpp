/*
 * Pairs a route that stays mute with a 1000 ms client time-out.
 */
#include "SilentRoute.h"

#include "HttpRequest.h"

void silence(LoopbackHttpServer &server, const QString &target)
{
    server.setSilent(target);
    HttpRequest::setTimeoutInterval(1000);
}
