/*
 * Builds the widgets of a chart window's tool row, and the chart itself, as finished Qt objects.
 * The builders set object name, look and initial state; laying the widgets out and connecting
 * their signals is left to the caller. popupButton and addChoices work as a pair, the first making
 * the button and the second filling its choices. chartArea makes the chart whose axis showPeriods
 * later fills from periodAxis. Nothing is stored here, so a widget lives as long as the Qt parent
 * passed in.
 */
#include "CurveToolRow.h"

#include "CurvePeriods.h"

#include <Chart.h>
#include <InstantPopupButton.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QScrollArea>
#include <QToolButton>

namespace curves {

namespace {

// The first rule matches by object name, so the row's background is painted only on a widget named
// m_toolWidget.
const char *const kRowStyle =
    "QWidget#m_toolWidget\n{\n\tbackground-color: rgb(241, 245, 248);\n}\nQToolButton\n{\n\tborder: none;\n\t"
    "background-color: rgb(241, 245, 248);\n}\n\nQToolButton:hover\n{\n\tbackground-color: rgba(85, 170, 255, 60);\n\t"
    "border-width: 1px;\n\tborder-style: solid;\n\tborder-color: rgba(85, 170, 255, 150);\n}\n\nQToolButton:pressed \n{\n\t"
    "background-color: rgba(85, 170, 255, 90);\n\tborder-width: 1px;\n\tborder-style: solid;\n\tborder-color: rgba(85, "
    "170, 255, 150);\n}\n\nQToolButton::menu-indicator\n{\n\timage: url(:/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png);"
    "\n\tsubcontrol-position: center right;\n}\n\nQComboBox{\n\tborder: none;\n\tbackground-color: transparent;\n}\n\n"
    "QComboBox::drop-down {\n\tsubcontrol-origin: padding;\n\tsubcontrol-position: top right;\n \twidth: 15px;\n\t"
    "border: none;\n}\n\nQComboBox::down-arrow {\n\tpadding-top: 4px;\n\timage: url(:/SchedulePlan/Res/Pic/SchedulePlan/"
    "下 拉.png);\n\twidth: 8px;\n}";
const char *const kPopupStyle =
    "QToolButton::menu-indicator \n{\n\timage: url(:/MatterTrack/Res/Pic/MatterTrack/ArrowDown.png);\n\t"
    "subcontrol-origin: padding;\n    subcontrol-position: bottom right;\n\tpadding-right: 1px;\n\tpadding-bottom: 6px;\n}";
const char *const kLineStyle = "\tcolor: rgb(206,221,237);\n\tbackground-color: rgb(206,221,237);";

} // namespace

QIcon curveIcon(const char *file)
{
    return QIcon(QStringLiteral(":/CostCurve/Res/Pic/CostCurve/") + QLatin1String(file));
}

QString toolRowStyleSheet()
{
    // The sheet contains an image path with Chinese characters, so its bytes have to be read as
    // UTF-8; a Latin-1 conversion would garble that path.
    return QString::fromUtf8(kRowStyle);
}

InstantPopupButton *popupButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    auto *b = new InstantPopupButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(curveIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setStyleSheet(QString::fromUtf8(kPopupStyle));
    return b;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

QToolButton *fontButton(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    QToolButton *b = toolButton(parent, name, text, curveIcon(icon));
    QFont f(QStringLiteral("微软雅黑"), 10, 50, false);
    b->setFont(f);
    return b;
}

// sizeHint depends on the button's text, icon and font, so call this after they are set. With a
// width of 90, a hint of 104 gives 104 and a hint of 70 gives 90.
int computeModeWidth(const QToolButton *button, int width)
{
    return qMax(width, button->sizeHint().width());
}

QFrame *toolSeparator(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Plain);
    f->setMaximumSize(2, 30);
    f->setStyleSheet(QString::fromUtf8(kLineStyle));
    return f;
}

QCheckBox *checkedBox(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    // Set before the box is returned, so a toggled connection made by the caller doesn't fire for
    // this initial state.
    c->setChecked(true);
    return c;
}

void addChoices(InstantPopupButton *button, std::initializer_list<std::pair<const char *, int>> items)
{
    bool first = true;
    for (const auto &item : items) {
        QAction *a = button->addTextAction(QString::fromUtf8(item.first), true, 1);
        // The number travels with the action, so a handler can read the choice from data() without
        // comparing the displayed text.
        a->setData(item.second);
        if (first)
            a->setChecked(true);
        first = false;
    }
}

// The chart is returned through the chart pointer, which is written unconditionally and so must
// not be null.
QScrollArea *chartArea(QWidget *parent, Qtitan::Chart **chart, const char *chartName, int width, int height)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("m_ChartArea"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area resizes the chart to its viewport, so the geometry set below is only a starting
    // size.
    area->setWidgetResizable(true);
    auto *c = new Qtitan::Chart;
    c->setObjectName(QLatin1String(chartName));
    c->setGeometry(0, 0, width, height);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    c->setAutoFillBackground(true);
    // The chart was made without a parent; setWidget hands it to the area, which deletes it along
    // with itself.
    area->setWidget(c);
    *chart = c;
    return area;
}

void showPeriods(Qtitan::Chart *chart, const QDate &first, const QDate &last, int dateType,
                 const std::function<QString(const QDate &)> &keyOf)
{
    const PeriodAxis axis = periodAxis(first, last, dateType, keyOf);
    // With no periods the call is skipped, so the chart keeps the categories it had before.
    if (!axis.keys.isEmpty())
        chart->setCategories(axis.keys, axis.labels);
}

} // namespace curves
