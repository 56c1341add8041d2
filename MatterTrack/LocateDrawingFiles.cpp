/*
 * Turns plan and floor names into file names that are free in a folder, and keeps the folder for
 * the running process. Plan and floor text both pass through namePart before they are joined, and
 * the joined path is checked against the folder again. Recorded names take no part in this: they
 * come from a new id alone.
 */
#include "LocateDrawingFiles.h"

#include "QrLabelFiles.h"
#include "TrackTables.h"

#include <Global.h>
#include <IdHelpers.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace LocateDrawingFiles {

namespace {

QString g_drawingFolder;

const QString &suffix()
{
    static const QString s = QStringLiteral(".dxf");
    return s;
}

} // namespace

QString defaultDrawingFolder()
{
    const Global *g = Global::instance();
    const QString base = g ? g->projectAppDir : QString();
    const QString folder = QDir(base).filePath(QStringLiteral("ScreenShot/FloorImageDwg/"));
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(folder);
}

// An empty g_drawingFolder means not chosen yet, so setting an empty folder brings the default
// back at the next read.
QString drawingFolder()
{
    if (g_drawingFolder.isEmpty())
        g_drawingFolder = defaultDrawingFolder();
    return g_drawingFolder;
}

void setDrawingFolder(const QString &folder)
{
    g_drawingFolder = folder;
}

QString floorCaption(quint64 floorId)
{
    const QVTTable floors = TrackTables::table(QStringLiteral("floor"));
    const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
    if (floor.isNull())
        return QString();
    const QVTTable buildings = TrackTables::table(QStringLiteral("building"));
    const QVTRecord building =
        buildings.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
    return building.asString(QStringLiteral("name")) + QLatin1Char('_') + floor.asString(QStringLiteral("name"));
}

QString namePart(const QString &name)
{
    static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    QString part = QrLabelFiles::fileBase(name);
    return part.remove(controls);
}

// Plan "A" with floor text "B1_F2" gives "A_B1_F2.dxf" while that name is free.
QString uniqueDrawingFileName(const QString &folder, const QString &planName, const QString &floorText)
{
    QString base = namePart(planName);
    if (!floorText.isEmpty())
        base += QLatin1Char('_') + namePart(floorText);
    // The names "." and ".." would address directories, so they count as unusable like a blank
    // one.
    if (base.trimmed().isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QrLabelFiles::freePath(dir, base, suffix());
    const QFileInfo info(path);
    // Both sides are cleaned absolute paths, so the comparison fails only when the file really has
    // another parent directory.
    if (QDir::cleanPath(info.absolutePath()) != dir)
        return QString();
    return info.fileName();
}

QString recordedFileName()
{
    return QString::number(GlobalUtils::newId64()) + suffix();
}

} // namespace LocateDrawingFiles
