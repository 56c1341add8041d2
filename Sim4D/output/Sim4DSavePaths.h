#pragma once
// The save-file dialogs of the 4D window's outputs ("保存文件", "保存截图");
// tests put their own provider in place of the modal Qt dialog.
#include <QString>

#include <functional>

class QWidget;

namespace Sim4DSavePaths {

// Returns the chosen path, empty when cancelled.
using Provider = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                       const QString &filter)>;

QString askSavePath(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
// An empty provider puts the Qt dialog back.
void setProvider(Provider provider);

} // namespace Sim4DSavePaths
