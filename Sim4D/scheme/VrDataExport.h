#pragma once
// The VR data file of a simulation viewport: its enabled feature
// animations as stored and the state tracks it has built, as styled JSON.
#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;
class SimModelViewer;

namespace VrDataExport {

// Asks for the file over the widget; an empty answer means cancelled.
using PathProvider = std::function<QString(QWidget *parent)>;
// The save dialog "导出VR数据" unless a provider is set (null restores it).
void setPathProvider(PathProvider provider);

// The document of the viewport's rows and tracks.
QByteArray document(SimModelViewer *viewer);
// Writes the document in one step: a failed write leaves no part of it.
bool write(SimModelViewer *viewer, const QString &path, QString *error = nullptr);
// Asks for the path, writes and tells the user how it went.
void exportViewer(SimModelViewer *viewer);

} // namespace VrDataExport
