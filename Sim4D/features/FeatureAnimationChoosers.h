#pragma once
// The colour and file choosers of the feature-animation dialogs; tests put
// their own in place of the modal Qt dialogs.
#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace FeatureAnimationChoosers {

// Returns the chosen colour, an invalid one when cancelled.
using ColorChooser = std::function<QColor(const QColor &initial, QWidget *parent)>;
// Returns the chosen file, empty when cancelled.
using FileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;

QColor chooseColor(const QColor &initial, QWidget *parent);
QString chooseFile(QWidget *parent, const QString &caption, const QString &filter);
// An empty chooser puts the Qt dialog back.
void setColorChooser(ColorChooser chooser);
void setFileChooser(FileChooser chooser);

} // namespace FeatureAnimationChoosers
