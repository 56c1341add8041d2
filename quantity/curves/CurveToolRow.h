#pragma once
// Widgets of the curve windows' tool row: the row's style, the pop-up
// choice buttons, the plain and font buttons, the separators, the check
// boxes and the chart in its scroll area.
#include <QIcon>
#include <QString>

#include <functional>

#include <initializer_list>
#include <utility>

class InstantPopupButton;
class QDate;
class QCheckBox;
class QFrame;
class QScrollArea;
class QToolButton;
class QWidget;

namespace Qtitan {
class Chart;
}

namespace curves {

// ":/CostCurve/Res/Pic/CostCurve/" + file.
QIcon curveIcon(const char *file);
QString toolRowStyleSheet();
InstantPopupButton *popupButton(QWidget *parent, const char *name, const QString &text, const char *icon);
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QIcon &icon);
// A tool button in "微软雅黑" 10 pt.
QToolButton *fontButton(QWidget *parent, const char *name, const QString &text, const char *icon);
// The compute-mode button's width: the given width, or wider where its
// text and icon need more room in its font.
int computeModeWidth(const QToolButton *button, int width);
QFrame *toolSeparator(QWidget *parent, const char *name);
QCheckBox *checkedBox(QWidget *parent, const char *name, const QString &text);
// Exclusive checkable entries with their data; the first one checked.
void addChoices(InstantPopupButton *button, std::initializer_list<std::pair<const char *, int>> items);
// The chart as the resizable widget of a new scroll area without vertical
// scroll bar.
QScrollArea *chartArea(QWidget *parent, Qtitan::Chart **chart, const char *chartName, int width, int height);
// Puts every period of first..last on the chart's axis (periodAxis), each
// under its short label; nothing without a range.
void showPeriods(Qtitan::Chart *chart, const QDate &first, const QDate &last, int dateType,
                 const std::function<QString(const QDate &)> &keyOf);

} // namespace curves
