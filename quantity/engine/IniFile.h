#pragma once
// Owner of one INI settings object; values are read with the GB2312 codec
// and addressed as "/group/key".
#include <QString>

#include <memory>

class QSettings;

class IniFile
{
public:
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // Empty when absent.
    QString value(const QString &key, const QString &group) const;
    void setValue(const QString &key, const QString &value, const QString &group);
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
