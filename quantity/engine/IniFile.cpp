/*
 * Reads and writes string settings in an INI file through one owned QSettings object, setting the
 * text codec again before each access.
 */
#include "IniFile.h"

#include <QSettings>
#include <QTextCodec>

namespace {
// QSettings splits keys at slashes, so group "a" and key "b" give "/a/b".
QString address(const QString &group, const QString &key)
{
    return QStringLiteral("/%1/%2").arg(group, key);
}
} // namespace

IniFile::IniFile(const QString &path) : m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

IniFile::~IniFile() = default;

QString IniFile::value(const QString &key, const QString &group) const
{
    m_settings->setIniCodec("GB2312");
    return m_settings->value(address(group, key)).toString();
}

void IniFile::setValue(const QString &key, const QString &value, const QString &group)
{
    m_settings->setIniCodec("GB2312");
    m_settings->setValue(address(group, key), value);
}

void IniFile::sync()
{
    m_settings->sync();
}
