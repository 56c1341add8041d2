#pragma once
// Names of the central service's events.
extern const wchar_t *const kCentralSvcFileProcEvent;         // the request
extern const wchar_t *const kCentralSvcFileProcStartEvent;    // "CentralSvcFileProcStartEvent"
extern const wchar_t *const kCentralSvcFileProcResponseEvent; // "CentralSvcFileProcResponseEvent"
