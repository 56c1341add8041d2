/*
 * Looks up a setting by key in an XML element and falls back to the caller's default; both readers
 * share one lookup, so texts and flags follow the same precedence.
 */
#include "KRVXML.h"

namespace {

bool findValue(const QDomElement &element, const QString &key, QString *value)
{
    if (element.isNull())
        return false;
    const QDomElement child = element.firstChildElement(key);
    // A child that is present but empty still counts as found: it yields an empty text and hides
    // an attribute of the same name.
    if (!child.isNull()) {
        *value = child.text();
        return true;
    }
    if (element.hasAttribute(key)) {
        *value = element.attribute(key);
        return true;
    }
    return false;
}

} // namespace

QString readStrFromXML(const QDomElement &element, const QString &key, const QString &defaultValue)
{
    QString value;
    return findValue(element, key, &value) ? value : defaultValue;
}

bool readBoolFromXML(const QDomElement &element, const QString &key, bool defaultValue)
{
    QString value;
    if (!findValue(element, key, &value))
        return defaultValue;
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
        return false;
    return defaultValue;
}
