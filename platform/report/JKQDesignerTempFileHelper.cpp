/*
 * Hands out numbered template paths in one folder per process and remembers the latest; it creates
 * the folder but not the files.
 */
#include "JKQDesignerTempFileHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString &current()
{
    static QString path;
    return path;
}

// One folder per process, removed when the process ends.
QString folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillon-report-XXXXXX"));
    return dir.isValid() ? dir.path() : QDir::tempPath();
}

} // namespace

QString JKQDesignerTempFileHelper::getCurTempFile()
{
    return current();
}

QString JKQDesignerTempFileHelper::newTempFile()
{
    static int counter = 0;
    // The counter starts at one: design_1.jkq, then design_2.jkq.
    current() = QDir(folder()).filePath(QStringLiteral("design_%1.jkq").arg(++counter));
    return current();
}

QString JKQDesignerTempFileHelper::dataFileOf(const QString &templateFile)
{
    // completeBaseName drops only the last extension: "a.b.jkq" gives "a.b.QVT".
    const QFileInfo info(templateFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".QVT"));
}
