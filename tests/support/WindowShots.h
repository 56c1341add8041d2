#pragma once
// Pictures of windows as a user sees them: in the program's Chinese, laid
// out and painted at the sizes of common screens, and checks by the
// window's own geometry that none of its texts is cut.
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// The program's translations (Qt's own 确定/取消 among them) and its
// Chinese locale, installed once for the rest of the test program.
void useChineseUi();

// The screen sizes every main window is pictured at: 1280×800 and 1920×1080.
const QList<QSize> &screenSizes();

// Resizes and shows the window, waits until it is exposed, laid out and
// painted, and saves its picture under the artifacts as
// "<name>-<width>x<height>.png". A popup or a pressed button on screen, or
// a picture that cannot be saved, fails the test.
void shoot(QWidget &window, const QString &name, const QSize &size);

// shoot() at each of the screen sizes; no text of the window is cut at
// either (cutTexts).
void shootAtScreenSizes(QWidget &window, const QString &name);

// The texts of the window's shown parts that their room cuts, as
// "part: text": header captions, dates ("yyyy-MM-dd") in grid cells, the
// plain texts of labels, and of fields that cannot be edited.
QStringList cutTexts(const QWidget &window);

// Closes the popups and releases the buttons a test left open; what it
// closed or released, as "class name".
QStringList closeLeftovers();

} // namespace testsupport
