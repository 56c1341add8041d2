#pragma once
// The shared loopback server, and a route that never answers.
#include <LoopbackHttpServer.h>

using testsupport::LoopbackHttpServer;

// Makes the route never answer and lets the HTTP client give up after a
// second, so time-out paths are tested quickly.
void silence(LoopbackHttpServer &server, const QString &target);
