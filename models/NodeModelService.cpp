/*
 * Holds the one registered service pointer, null until setInstance supplies one.
 */
#include "NodeModelService.h"

namespace {
NodeModelService *g_service = nullptr;
}

NodeModelService *NodeModelService::instance() { return g_service; }

void NodeModelService::setInstance(NodeModelService *service) { g_service = service; }
