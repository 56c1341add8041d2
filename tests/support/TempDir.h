#pragma once
// A temporary folder removed with its contents when the test ends.
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class TempDir
{
public:
    TempDir();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // path() + "/" + relative
    QString file(const QString &relative) const;
    // Writes bytes to a file under the folder, creating parent folders.
    QString write(const QString &relative, const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
