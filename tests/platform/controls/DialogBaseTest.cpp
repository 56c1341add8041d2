/*
 * Sends synthetic mouse events to a shown frameless dialog and checks that a press, move and
 * release shift it by exactly the dragged distance, and that the same gesture leaves it where it
 * was once moving is switched off.
 */
#include "DialogBase.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

void drag(QWidget *w, const QPoint &from, const QPoint &by)
{
    const QPoint globalFrom = w->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // A move event carries no button of its own, so the held left button appears only in the
    // buttons state. Local and global points shift by the same offset.
    QMouseEvent move(QEvent::MouseMove, from + by, globalFrom + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, globalFrom + by, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST(DialogBase, DragsOnlyWhileMovingIsEnabled)
{
    DialogBase dialog;
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.resize(200, 120);
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint start = dialog.frameGeometry().topLeft();

    drag(&dialog, QPoint(20, 20), QPoint(40, 30));
    EXPECT_EQ(dialog.frameGeometry().topLeft(), start + QPoint(40, 30));

    dialog.setMoveEanable(false);
    EXPECT_FALSE(dialog.moveEnabled());
    const QPoint moved = dialog.frameGeometry().topLeft();
    drag(&dialog, QPoint(20, 20), QPoint(50, 50));
    EXPECT_EQ(dialog.frameGeometry().topLeft(), moved);
}

} // namespace
