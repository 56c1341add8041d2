#pragma once
// Reading settings from an XML element: a key is a child element (its text)
// or, when no such child exists, an attribute of the element.
#include <QDomElement>
#include <QString>

QString readStrFromXML(const QDomElement &element, const QString &key, const QString &defaultValue);
// "true", "1" and "yes" are true; "false", "0" and "no" false (any case);
// anything else, or a missing key, gives the default.
bool readBoolFromXML(const QDomElement &element, const QString &key, bool defaultValue);
