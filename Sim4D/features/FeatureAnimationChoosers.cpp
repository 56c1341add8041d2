/*
 * Gets a colour or a file from a replaceable function if one is set, otherwise from the modal Qt
 * dialog.
 */
#include "FeatureAnimationChoosers.h"

#include <QColorDialog>
#include <QFileDialog>

namespace FeatureAnimationChoosers {

namespace {
// Returns a reference so that the setter can assign through it. The static is built on first use,
// whatever the order of static initialisation.
ColorChooser &colorChooser()
{
    static ColorChooser chooser;
    return chooser;
}
FileChooser &fileChooser()
{
    static FileChooser chooser;
    return chooser;
}
} // namespace

QColor chooseColor(const QColor &initial, QWidget *parent)
{
    // An empty std::function tests false.
    if (colorChooser())
        return colorChooser()(initial, parent);
    QColorDialog dialog(initial, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.currentColor() : QColor();
}

QString chooseFile(QWidget *parent, const QString &caption, const QString &filter)
{
    if (fileChooser())
        return fileChooser()(parent, caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

void setColorChooser(ColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

void setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

} // namespace FeatureAnimationChoosers
