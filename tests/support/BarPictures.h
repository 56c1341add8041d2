#pragma once
// Which pictures of a tool bar load: the icons of its own tool buttons and
// the images its style sheet names.
#include <QStringList>

class QWidget;

namespace testsupport {

struct BarPictures
{
    QStringList buttons; // object names of the bar's own tool buttons
    QStringList missing; // "button: icon" or "style: path" for each picture that does not load
};

BarPictures barPictures(const QWidget *bar);

} // namespace testsupport
