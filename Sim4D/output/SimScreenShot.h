#pragma once
// Saves a picture of the 4D window's current viewport: the file asked with
// "保存截图" under "<simulation>_<viewport>_<yyyyMMddhhmmsszzz>".
#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace SimScreenShot {

struct Target
{
    QWidget *window = nullptr;  // parent of the dialog and the messages
    QString simulationName;     // the checked simulation's text
    QString viewerName;         // the viewport row's name
    // Writes the picture as JPG to the path: ViewerBase::createScreenShot.
    std::function<bool(const QString &path)> save;
};

// The proposed name, without an extension of its own.
QString defaultName(const QString &simulationName, const QString &viewerName, const QDateTime &now);

enum Outcome { NoTarget, Cancelled, Saved, Failed };
// Asks for the file, saves, and tells the user: "导出成功!" or the
// warning "输出高清图失败，请重试！".
Outcome run(const Target &target);

// The failure box (caption "ORVENDI"); tests can take it over.
void setFailureBox(std::function<void(QWidget *parent, const QString &text)> box);
// The success message: showInformation unless set.
void setInform(std::function<void(QWidget *parent, const QString &text)> inform);

} // namespace SimScreenShot
