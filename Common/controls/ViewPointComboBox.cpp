/*
 * Fills a combo box from a fixed table and splits it into two click areas: the left part reports
 * the current row through clickButton, the right end opens the list.
 */
#include "ViewPointComboBox.h"

#include "ControlResources.h"

#include <QMouseEvent>

namespace {
struct ViewPointEntry
{
    const char *text;
    const char *icon;
    int value;
};

// The value travels as item data and differs from the row: 4 is at row 0, and 9 at row 7, since
// the null entry becomes a separator in row 6.
const ViewPointEntry kEntries[] = {
    {"俯视", "TopView", 4},     {"仰视", "BottomView", 5}, {"前视", "FrontView", 0},
    {"后视", "BackView", 1},    {"左视", "LeftView", 2},   {"右视", "RightView", 3},
    {nullptr, nullptr, 0},
    {"西南等轴测", "WSView", 9}, {"西北等轴测", "WNView", 8},
    {"东南等轴测", "ESView", 7}, {"东北等轴测", "ENView", 6},
};
} // namespace

ViewPointComboBox::ViewPointComboBox(QWidget *parent)
    : QComboBox(parent)
{
    initControlResources();
    setIconSize(QSize(24, 24));
    for (const ViewPointEntry &entry : kEntries) {
        if (!entry.text) {
            insertSeparator(count());
            continue;
        }
        const QString icon =
            QStringLiteral(":/ViewPoint/Res/Pic/ViewPoint/%1.png").arg(QLatin1String(entry.icon));
        addItem(QIcon(icon), QString::fromUtf8(entry.text), entry.value);
    }
    setMaxVisibleItems(count());
}

void ViewPointComboBox::mousePressEvent(QMouseEvent *e)
{
    setCursor(Qt::PointingHandCursor);
    // In a box 100 pixels wide, x from 0 to 69 emits the signal and the last 30 pixels get the
    // normal handling.
    if (rect().adjusted(0, 0, -30, 0).contains(e->pos())) {
        emit clickButton(currentIndex());
        return;
    }
    QComboBox::mousePressEvent(e);
}
