#pragma once
// Names and places of the locating drawings of tracking plans: one DXF file
// per plan and floor in the chosen folder.
#include <QString>

namespace LocateDrawingFiles {

// "ScreenShot/FloorImageDwg/" under the project's application folder, native separators.
QString defaultDrawingFolder();
// The folder of this process run: the default on first use (created), then the last accepted one.
QString drawingFolder();
void setDrawingFolder(const QString &folder);

// "<building>_<floor>" of a floor; "" without the floor table or record.
QString floorCaption(quint64 floorId);
// A name as part of a file name: without \ / : * ? " < > | and control characters.
QString namePart(const QString &name);
// "<plan>_<floor text>" (the plan alone for an empty floor text) + ".dxf",
// or with "_k" from 1 upward when taken in the folder. Empty when nothing
// usable is left of the names or the file would lie outside the folder.
QString uniqueDrawingFileName(const QString &folder, const QString &planName, const QString &floorText);
// The recorded file name of a drawing: a new id + ".dxf".
QString recordedFileName();

} // namespace LocateDrawingFiles
