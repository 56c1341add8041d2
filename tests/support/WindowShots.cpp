/*
 * Shows windows under test, saves pictures of them and measures whether their texts fit.
 * shootAtScreenSizes() calls shoot() for each size and then cutTexts(), which measures the layout
 * that shoot() has just settled, so the order matters. cutTexts() reads widget geometry and font
 * metrics, not the picture. closeLeftovers() stands apart and clears popups and pressed buttons.
 */
#include "WindowShots.h"

#include "HeaderFit.h"
#include "ShellStartup.h"
#include "TestPaths.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// Where posted layout requests, chart layouts and repaints are done.
void settle()
{
    // Handling one event can post others, for instance a layout that asks for a repaint, so the
    // queue is emptied several times; the wait then lets short timers fire.
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// isVisibleTo() asks whether the part would show if the window did, which leaves out the pages of
// hidden tabs even before the window is on screen.
bool shown(const QWidget *w, const QWidget &window)
{
    return w->isVisibleTo(&window) && w->width() > 0 && w->height() > 0;
}

} // namespace

void useChineseUi()
{
    // A static initialiser runs once, so later calls add no second set of translators.
    static const bool installed = [] {
        // Kept until the application goes.
        for (QTranslator *t : ShellStartup::installTranslators(programDir()))
            t->setParent(QCoreApplication::instance());
        ShellStartup::useChineseLocale();
        return true;
    }();
    (void)installed;
}

const QList<QSize> &screenSizes()
{
    static const QList<QSize> sizes{QSize(1280, 800), QSize(1920, 1080)};
    return sizes;
}

void shoot(QWidget &window, const QString &name, const QSize &size)
{
    useChineseUi();
    window.resize(size);
    window.show();
    // A failed ASSERT leaves only this function; shootAtScreenSizes() still goes on with its own
    // check.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name.toStdString();
    settle();
    // A popup or pressed button is recorded as a failure without stopping, so the picture is still
    // saved.
    if (QWidget *popup = QApplication::activePopupWidget())
        ADD_FAILURE() << "a popup is open: " << describe(popup).toStdString();
    for (const QAbstractButton *b : window.findChildren<QAbstractButton *>())
        if (b->isDown() && b->isVisible())
            ADD_FAILURE() << "a button is held down: " << describe(b).toStdString();
    const QString file = QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
    EXPECT_TRUE(window.grab().save(artifactPath(file))) << file.toStdString();
}

void shootAtScreenSizes(QWidget &window, const QString &name)
{
    for (const QSize &size : screenSizes()) {
        shoot(window, name, size);
        EXPECT_EQ(cutTexts(window).join(QLatin1Char('\n')).toStdString(), "")
            << name.toStdString() << " at " << size.width() << "x" << size.height();
    }
}

QStringList cutTexts(const QWidget &window)
{
    QStringList cut;
    for (const QHeaderView *header : window.findChildren<QHeaderView *>()) {
        if (!shown(header, window) || header->orientation() != Qt::Horizontal)
            continue;
        for (const QString &c : cutCaptions(*header))
            cut << describe(header) + QStringLiteral(": ") + c;
        // A header that stands outside an item view has no cells, so only its captions are
        // measured.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget()))
            for (const QString &d : cutDates(*view, *header))
                cut << describe(view) + QStringLiteral(": ") + d;
    }
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        const QString text = label->text();
        if (!shown(label, window) || text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text))
            continue;
        // A text 90 pixels wide with a margin of 2 needs 94; a contents width of 93 is then
        // reported as "93 < 94".
        const int needed = label->fontMetrics().horizontalAdvance(text) + label->margin() * 2;
        if (label->contentsRect().width() < needed)
            cut << QStringLiteral("%1: %2: %3 < %4").arg(describe(label), text).arg(label->contentsRect().width()).arg(needed);
    }
    for (const QLineEdit *field : window.findChildren<QLineEdit *>()) {
        const QString text = field->text();
        // Editable fields are skipped because the user can scroll through their text with the
        // cursor.
        if (!shown(field, window) || text.isEmpty() || (field->isEnabled() && !field->isReadOnly()))
            continue;
        const int needed = field->fontMetrics().horizontalAdvance(text) + kTextMargins;
        if (field->width() < needed)
            cut << QStringLiteral("%1: %2: %3 < %4").arg(describe(field), text).arg(field->width()).arg(needed);
    }
    return cut;
}

QStringList closeLeftovers()
{
    QStringList left;
    // Closing one popup can bring up another beneath it; the limit of ten rounds ends the loop if
    // a popup refuses to close.
    for (int round = 0; round < 10; ++round) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        left << describe(popup);
        popup->close();
    }
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QAbstractButton *b : top->findChildren<QAbstractButton *>())
            if (b->isDown()) {
                left << describe(b);
                b->setDown(false);
            }
    return left;
}

} // namespace testsupport
