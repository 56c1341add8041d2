#pragma once
// A temporary program folder with helpers to lay out installed files,
// twins and a stand-in program.
#include "TempDir.h"

#include <QByteArray>
#include <QString>

namespace upgradetest {

class ProgramFolder
{
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.file(relative); }
    QString write(const QString &relative, const QByteArray &bytes) const { return m_dir.write(relative, bytes); }
    // Contents of a file, or "<missing>" when it cannot be read.
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;
    // A shell script named `name` that writes "started" into `marker`.
    void writeStandIn(const QString &name, const QString &marker) const;
    // A non-empty folder at `relative`: a file can never be renamed over it.
    void blockWithFolder(const QString &relative) const;

private:
    testsupport::TempDir m_dir;
};

// Polls until the file exists or the timeout passes.
bool waitForFile(const QString &path, int timeoutMs);

} // namespace upgradetest
