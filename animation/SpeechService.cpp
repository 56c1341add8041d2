/*
 * Keeps the current speech service; one destroyed while installed clears the pointer.
 */
#include "SpeechService.h"

namespace {
SpeechService *g_speechService = nullptr;
}

SpeechService::~SpeechService()
{
    // A replaced service must leave its successor installed.
    if (g_speechService == this)
        g_speechService = nullptr;
}

SpeechService *SpeechService::instance()
{
    return g_speechService;
}

void SpeechService::setInstance(SpeechService *service)
{
    g_speechService = service;
}
