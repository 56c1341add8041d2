#pragma once
// An event exchanged with the platform service: a name, an id and data
// whose shape depends on the name.
#include <QHash>
#include <QString>
#include <QtGlobal>

// Per changed table name, the changed record ids with an 8-byte value each.
using PlatformTableDelta = QHash<QString, QHash<quint64, quint64>>;

class IZYVPlatformEvent
{
public:
    virtual const wchar_t *GetEventName() const = 0;
    virtual quint64 GetEventID() const = 0;
    // A NUL-terminated wide text for error events, a PlatformTableDelta for
    // file-process answers, null when the event carries nothing.
    virtual void *GetEventData() const = 0;
    // Deletes the event.
    virtual void Release() = 0;

protected:
    virtual ~IZYVPlatformEvent() = default;
};
