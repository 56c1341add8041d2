/*
 * Turns the error codes of the device commands into English sentences; a code outside the enum is
 * not refused but shown as a number.
 */
#include "AudioDevice.h"

QString AudioDevice::errorText(int code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("The specified command was carried out.");
    case NotOpen:
        return QStringLiteral("The specified device is not open.");
    case FileNotFound:
        return QStringLiteral("The specified file cannot be found or read.");
    case CannotPlay:
        return QStringLiteral("The file cannot be played.");
    default:
        return QStringLiteral("Unknown device error %1.").arg(code);
    }
}
