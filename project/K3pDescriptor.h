#pragma once
// The project descriptor "<name>.k3p": one JSON object in Qt's binary JSON
// form with "Product", "ProjectName", "ProjectID" and "UserID".
#include <QString>

struct K3pDescriptor
{
    int product = 1;
    QString projectName;
    QString projectId; // decimal text of the 64-bit id
    QString userId;
};

// Replaces the file atomically; false (with a warning) when it cannot be written.
bool writeK3pDescriptor(const QString &path, const K3pDescriptor &descriptor);
// False for a missing, empty or unreadable file. A file that is not binary
// JSON gives the defaults and true.
bool readK3pDescriptor(const QString &path, K3pDescriptor &descriptor);
