/*
 * Builds the picture overlay of one movie from its stored key frame: size, position and picture
 * name are read once in the constructor, and picturePath() turns the name into a path in the
 * project's picture folder.
 */
#include "PicMovie.h"

#include "ScheduleHelpers.h"

#include <Global.h>
#include <PictureEntity.h>
#include <Singleton.h>
#include <SimViewport.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

PicMovie::PicMovie(SimViewport *viewer, const QVTRecord &record) : OverlayMovie(viewer, record)
{
    loadDates();
    QPointF pos;
    int width = 0, height = 0;
    QString path;
    QJsonObject key;
    if (keyFrame(key)) {
        width = key.value(QStringLiteral("width")).toInt();
        height = key.value(QStringLiteral("height")).toInt();
        pos = pointFromText(key.value(QStringLiteral("pos")).toString());
        path = picturePath(key.value(QStringLiteral("picName")).toString());
    }
    auto *entity = new PictureEntity(vgx::CVec2f(float(pos.x()), float(pos.y())), path.toStdWString(), width, height, 50);
    if (viewer)
        entity->SetViewer(viewer->viewer());
    addOverlay(entity);
}

QString PicMovie::picturePath(const QString &picName)
{
    // The name comes from stored project data: "../" must not reach files
    // outside the folder.
    const QString name = QFileInfo(picName).fileName();
    // The bare name of "pics/.." is still "..", which would mean the parent folder, so it gives an
    // empty path as an empty name does.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QString folder = Singleton<Global>::instance()->projectAppDir + QStringLiteral("feature_animation/");
    const QString path = folder + name;
    const QFileInfo file(path);
    // Only an existing file has a canonical path to compare; for a missing one the plain path is
    // returned.
    if (file.exists()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        // The slash is added so that a sibling such as "feature_animation2" does not pass as the
        // folder.
        if (canonicalFolder.isEmpty() || !file.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/')))
            return QString();
    }
    return path;
}
