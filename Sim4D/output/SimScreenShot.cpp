/*
 * Asks for a file, lets the target's save function write the picture there, and tells the user how
 * it went. Two process-wide hooks, empty until set, can replace the success and failure boxes;
 * they are looked up at the moment a message is due.
 */
#include "SimScreenShot.h"

#include "Sim4DSavePaths.h"

#include <MessageBoxes.h>

#include <QCoreApplication>
#include <QMessageBox>

namespace SimScreenShot {

namespace {

std::function<void(QWidget *, const QString &)> &failureBox()
{
    static std::function<void(QWidget *, const QString &)> box;
    return box;
}

std::function<void(QWidget *, const QString &)> &informHook()
{
    static std::function<void(QWidget *, const QString &)> inform;
    return inform;
}

} // namespace

QString defaultName(const QString &simulationName, const QString &viewerName, const QDateTime &now)
{
    // "Site" and "View1" at 14:07:09.042 on 5 March 2024 give "Site_View1_20240305140709042". The
    // milliseconds keep quick successive shots apart.
    return simulationName + QLatin1Char('_') + viewerName + QLatin1Char('_')
           + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

Outcome run(const Target &target)
{
    // Tested before the file dialog, so the user isn't asked for a path that nothing could write
    // to.
    if (!target.save)
        return NoTarget;
    const QString proposed = defaultName(target.simulationName, target.viewerName, QDateTime::currentDateTime());
    const QString path = Sim4DSavePaths::askSavePath(target.window, QStringLiteral("保存截图"), proposed,
                                                     QCoreApplication::translate("Sim4D", "JPG Files(*.jpg)"));
    if (path.isEmpty())
        return Cancelled;
    if (target.save(path)) {
        const QString text = QStringLiteral("导出成功!");
        if (informHook())
            informHook()(target.window, text);
        else
            showInformation(text, target.window);
        return Saved;
    }
    const QString text = QStringLiteral("输出高清图失败，请重试！");
    // A hook wins over both boxes. QMessageBox::warning blocks until someone clicks, so the
    // unattended case has to be tested before it.
    if (failureBox())
        failureBox()(target.window, text);
    else if (messageBoxesUnattended())
        showCaptionedWarning(QStringLiteral("ORVENDI"), text, target.window);
    else
        QMessageBox::warning(target.window, QStringLiteral("ORVENDI"), text, QMessageBox::Ok);
    return Failed;
}

void setFailureBox(std::function<void(QWidget *, const QString &)> box)
{
    failureBox() = std::move(box);
}

void setInform(std::function<void(QWidget *, const QString &)> inform)
{
    informHook() = std::move(inform);
}

} // namespace SimScreenShot
