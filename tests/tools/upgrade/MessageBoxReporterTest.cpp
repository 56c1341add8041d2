/*
 * Checks the box that MessageBoxReporter shows: a timer reads and closes it from inside the
 * blocking call, and the test compares the captured values afterwards.
 */
#include "MessageBoxReporter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxReporter, ShowsAnInformationBoxWithOneOkButton)
{
    // Without a session bus, showing a window makes libdbus try to launch one
    // (and leak its error text); tests have no use for the bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // A non-null start value that is never dereferenced: the final check for null passes only if
    // the timer really read the box's parent.
    QWidget *parent = reinterpret_cast<QWidget *>(1);

    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A tick that comes before the box is up does nothing; the next one, 20 ms later, tries
        // again.
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        parent = box->parentWidget();
        // The click ends the modal call, so everything is copied out first.
        box->button(QMessageBox::Ok)->click();
    });
    closer.start();

    MessageBoxReporter reporter;
    reporter.information(QString::fromUtf8("提示"), QStringLiteral("请重新打开Quillon!"));
    closer.stop();

    EXPECT_EQ(title, QString::fromUtf8("提示"));
    EXPECT_EQ(text, QStringLiteral("请重新打开Quillon!"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(parent, nullptr);
}

} // namespace
