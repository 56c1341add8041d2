// The title bar: its form, signals, setters, module tabs, account area and
// the maximise state.
#include "WinTitleWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "CaseNames.h"

#include <gmock/gmock.h>

#include <functional>

namespace {

// Stands for the main window: the bar calls these two slots by name.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    int cloudCalls = 0;
    int closeCalls = 0;
public slots:
    // The names must stay as they are: the bar looks the slots up at run time, so a renamed slot
    // still compiles but is no longer reached.
    void slotOpenCloud() { ++cloudCalls; }
    void slotClose() { ++closeCalls; }
};

class TitleBar : public ::testing::Test
{
protected:
    TitleBar() : host(new HostWindow)
    {
        host->resize(1100, 200);
        // winId() makes the host a native window before the bar gets its handle. The bar is a
        // child of the host, so it becomes visible with it and is deleted with it.
        bar = new WinTitleWidget(host->winId(), host, host);
        bar->resize(1100, 62);
    }
    // Deletes the bar too; a delete of its own before this is not needed.
    ~TitleBar() override { delete host; }

    // Finds a widget or layout of the bar by object name. EXPECT is used because ASSERT needs a
    // function without a return value; a wrong name is therefore reported here, and the caller
    // then goes on with a null pointer.
    template <class T = QWidget>
    T *child(const char *name)
    {
        T *found = bar->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    QHBoxLayout *layout(const char *name) { return child<QHBoxLayout>(name); }

    HostWindow *host;
    WinTitleWidget *bar;
};

TEST_F(TitleBar, FormStartsWithTheToolsThatNeedAHostHidden)
{
    // isVisible() is false for a child of a window that is not shown, so without this the checks
    // for hidden tools would pass for the wrong reason.
    host->show();
    for (const char *name : {"pb_Setting", "pb_CommitData", "pb_CommitMaterial", "pb_CommitChongQingData"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    EXPECT_FALSE(child<QLabel>("label_ProjectName")->isVisible());
    for (const char *name : {"pb_System", "pb_Save", "pb_Update", "pb_ClosePro", "pb_Mini", "pb_Maximize", "pb_Exit", "pb_Cloud"})
        EXPECT_TRUE(button(name)->isVisible()) << name;
    // The button starts checked although the host is not maximised; setDefaultMaxmize() is there
    // to change that.
    EXPECT_TRUE(button("pb_Maximize")->isCheckable());
    EXPECT_TRUE(button("pb_Maximize")->isChecked());
    EXPECT_EQ(child<QLabel>("label_account")->text(), QStringLiteral("账户"));
    EXPECT_EQ(button("pb_Cloud")->text(), QStringLiteral("访问ZYV云"));
    EXPECT_EQ(button("pb_ClosePro")->toolTip(), QStringLiteral("关闭项目"));
    EXPECT_EQ(button("pb_System")->size(), QSize(32, 32));
    EXPECT_EQ(child("widget_title")->height(), 34);
}

// Pairs a button with the signal its click must send. The signal is the text made by SIGNAL(), so
// it is matched at run time and the compiler does not check its spelling.
struct SignalCase
{
    const char *button;
    const char *signal;
};

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.button; }

class TitleBarSignal : public TitleBar, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(TitleBarSignal, ClickEmitsOnce)
{
    host->show();
    QPushButton *pushButton = button(GetParam().button);
    // Some of the buttons, such as pb_Setting and pb_CommitData, are hidden in the fresh form and
    // have to be shown before they are clicked.
    pushButton->show();
    QSignalSpy spy(bar, GetParam().signal);
    // A misspelt signal makes the spy invalid. Stopping here tells that apart from a click that
    // sends nothing.
    ASSERT_TRUE(spy.isValid());
    QTest::mouseClick(pushButton, Qt::LeftButton);
    // Exactly one, so a button that is connected twice fails as well.
    EXPECT_EQ(spy.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TitleBarSignal,
                         ::testing::Values(SignalCase{"pb_Save", SIGNAL(sigSaveClicked(bool))},
                                           SignalCase{"pb_Update", SIGNAL(sigUpdateChicked(bool))},
                                           SignalCase{"pb_CommitData", SIGNAL(sigCommitChicked(bool))},
                                           SignalCase{"pb_Setting", SIGNAL(sigSettingClicked(bool))},
                                           SignalCase{"pb_ClosePro", SIGNAL(sigCloseProClicked(bool))},
                                           SignalCase{"pb_CommitMaterial", SIGNAL(sigCommitMaterialDataClicked())},
                                           SignalCase{"pb_CommitChongQingData", SIGNAL(sigCommitChongQingData())}),
                         [](const ::testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.button); });

TEST_F(TitleBar, CloudAndExitCallTheWindowsSlots)
{
    host->show();
    QTest::mouseClick(button("pb_Cloud"), Qt::LeftButton);
    QTest::mouseClick(button("pb_Exit"), Qt::LeftButton);
    EXPECT_EQ(host->cloudCalls, 1);
    EXPECT_EQ(host->closeCalls, 1);
}

TEST_F(TitleBar, NamesAndAccount)
{
    // The label gets the name with a space after it, so the comparison includes that space.
    bar->setAppName(QStringLiteral("Quillon"));
    EXPECT_EQ(child<QLabel>("label_AppName")->text(), QStringLiteral("Quillon "));

    bar->setProjectName(QStringLiteral("Tower"));
    EXPECT_EQ(child<QLabel>("label_ProjectName")->text(), QStringLiteral("[工程-Tower]"));
    // The host is not shown in this test, so isVisible() would be false either way. isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(child<QLabel>("label_ProjectName")->isHidden());
    bar->setProjectName(QString());
    EXPECT_TRUE(child<QLabel>("label_ProjectName")->isHidden());
    EXPECT_TRUE(child<QLabel>("label_ProjectName")->text().isEmpty());

    bar->setAccountName(QStringLiteral("张三"));
    EXPECT_EQ(child<QLabel>("label_account")->text(), QStringLiteral("张三"));
}

TEST_F(TitleBar, LogoSheetAndIcon)
{
    bar->setLogoPath(QStringLiteral(":/logo.png"));
    EXPECT_EQ(button("pb_System")->styleSheet(),
              QStringLiteral("QPushButton{border:none;image: url(:/logo.png);}QPushButton::menu-indicator{image:none;}"));
    bar->setMirelIcon();
    EXPECT_FALSE(button("pb_System")->icon().isNull());
    EXPECT_EQ(button("pb_System")->iconSize(), QSize(32, 32));
}

struct PendingCase
{
    const char *button;
    // A plain function pointer, so the lambdas in the list below may not capture anything; the bar
    // is passed in as an argument.
    void (*setter)(WinTitleWidget *, bool);
    const char *pendingTip;
    const char *idleTip;
};

void PrintTo(const PendingCase &c, std::ostream *os) { *os << c.button; }

class PendingIcon : public TitleBar, public ::testing::WithParamInterface<PendingCase>
{
};

TEST_P(PendingIcon, ChangesOnlyWhenTheStateChanges)
{
    const PendingCase &c = GetParam();
    QPushButton *target = button(c.button);
    const QString formTip = target->toolTip();

    // Setting the state it already has must leave the form's own tip alone. The idle tip appears
    // just when the state goes from pending back to idle.
    c.setter(bar, false); // fresh bar: already not pending
    EXPECT_TRUE(target->icon().isNull());
    EXPECT_EQ(target->toolTip(), formTip);

    c.setter(bar, true);
    EXPECT_FALSE(target->icon().isNull());
    EXPECT_EQ(target->toolTip(), QString::fromUtf8(c.pendingTip));
    EXPECT_EQ(target->iconSize(), QSize(32, 32));

    // A marker that the setter would overwrite. If it is still there after the second true, the
    // setter returned without touching the button.
    target->setToolTip(QStringLiteral("marker"));
    c.setter(bar, true); // no change: nothing is set again
    EXPECT_EQ(target->toolTip(), QStringLiteral("marker"));

    c.setter(bar, false);
    EXPECT_EQ(target->toolTip(), QString::fromUtf8(c.idleTip));
}

INSTANTIATE_TEST_SUITE_P(Setters, PendingIcon,
                         ::testing::Values(PendingCase{"pb_Update", [](WinTitleWidget *w, bool on) { w->setUpdateIcon(on); },
                                                       "云端有新的数据,请及时更新", "数据更新"},
                                           PendingCase{"pb_CommitData", [](WinTitleWidget *w, bool on) { w->setCommintIcon(on); },
                                                       "本地有数据修改,请及时上传", "数据上传"}),
                         [](const ::testing::TestParamInfo<PendingCase> &info) { return std::string(info.param.button); });

TEST_F(TitleBar, LeftButtonsGoFirstOrLast)
{
    QHBoxLayout *row = layout("m_leftMenuHLayout");
    auto *first = new QPushButton;
    // Position 0 puts the button in front of the others; -1 puts it at the end.
    bar->InsertLeftMenuButton(first, 0);
    EXPECT_EQ(row->indexOf(first), 0);
    // The bar takes the button as a child of m_leftMenu, so the test does not delete it.
    EXPECT_EQ(first->parentWidget(), child("m_leftMenu"));

    auto *last = new QPushButton;
    bar->InsertLeftMenuButton(last, -1);
    EXPECT_EQ(row->indexOf(last), row->count() - 1);
}

TEST_F(TitleBar, RightButtonsJoinTheWindowButtons)
{
    QHBoxLayout *row = layout("horizontalLayout_3");
    auto *front = new QPushButton;
    bar->InsertRightMenuButton(front, 0);
    EXPECT_EQ(row->indexOf(front), 0);
    // pb_Mini was first in this row and moves from 0 to 1. The button added with -1 below lands
    // behind pb_Exit.
    EXPECT_EQ(row->indexOf(button("pb_Mini")), 1);

    auto *back = new QPushButton;
    bar->InsertRightMenuButton(back, -1);
    EXPECT_EQ(row->indexOf(back), row->count() - 1);
    EXPECT_EQ(row->indexOf(button("pb_Exit")), row->count() - 2);
}

TEST_F(TitleBar, ModuleTabsStandInCreationOrderInOneExclusiveGroup)
{
    QHBoxLayout *row = layout("horizontalLayout_2");
    // The second argument becomes the button's id in the group, the position comes from the order
    // of the calls: id 1 stands at 0 and id 3 at 2.
    QPushButton *a = bar->addModule(QStringLiteral("动画"), 1);
    QPushButton *b = bar->addModule(QStringLiteral("模型"), 2);
    QPushButton *c = bar->addModule(QStringLiteral("视频"), 3);
    EXPECT_EQ(row->indexOf(a), 0);
    EXPECT_EQ(row->indexOf(b), 1);
    EXPECT_EQ(row->indexOf(c), 2);
    EXPECT_EQ(a->size(), QSize(90, 28));
    EXPECT_EQ(b->text(), QStringLiteral("模型"));
    EXPECT_EQ(bar->buttonGroup()->id(c), 3);
    EXPECT_TRUE(bar->buttonGroup()->exclusive());

    a->setChecked(true);
    b->setChecked(true);
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(bar->buttonGroup()->checkedId(), 2);
}

TEST_F(TitleBar, RemoveModule)
{
    QHBoxLayout *row = layout("horizontalLayout_2");
    QPushButton *a = bar->addModule(QStringLiteral("A"), 1);
    QPushButton *b = bar->addModule(QStringLiteral("B"), 2);
    const int items = row->count();

    // A title that is not there changes neither the layout nor the group.
    bar->removeModule(QStringLiteral("unknown"));
    EXPECT_EQ(row->count(), items);
    EXPECT_EQ(bar->buttonGroup()->buttons().size(), 2);

    bar->removeModule(QStringLiteral("A"));
    EXPECT_EQ(row->indexOf(a), -1);
    // id() gives -1 for a button outside the group. The tab must leave both the row and the group,
    // as the position of the next tab depends on the tabs still registered.
    EXPECT_EQ(bar->buttonGroup()->id(a), -1);
    EXPECT_EQ(row->indexOf(b), 0);

    QPushButton *c = bar->addModule(QStringLiteral("C"), 3);
    EXPECT_EQ(row->indexOf(c), 1); // right after the one tab still registered
}

TEST_F(TitleBar, SystemMenuEntries)
{
    QIcon icon(QStringLiteral(":/Resources/Title/save.png"));
    QAction *action = bar->addSysMenu(QStringLiteral("关于"), icon);
    ASSERT_NE(action, nullptr);
    QMenu *menu = button("pb_System")->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().contains(action));
    EXPECT_EQ(action->text(), QStringLiteral("关于"));
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_EQ(button("pb_System")->contextMenuPolicy(), Qt::ActionsContextMenu);
}

TEST_F(TitleBar, SystemMenuOpensFromTheLogo)
{
    host->show();
    QIcon icon;
    bar->addSysMenu(QStringLiteral("退出"), icon);
    bool shown = false;
    // The click on a button with a menu does not return until the menu closes. The timer is
    // therefore started first and fires while the menu is open; without close() the test would
    // hang.
    QTimer::singleShot(50, [&] {
        QWidget *popup = QApplication::activePopupWidget();
        shown = qobject_cast<QMenu *>(popup) != nullptr;
        if (popup)
            popup->close();
    });
    QTest::mouseClick(button("pb_System"), Qt::LeftButton);
    EXPECT_TRUE(shown);
}

struct VisibilityCase
{
    void (*setter)(WinTitleWidget *, bool);
    const char *child;
};

void PrintTo(const VisibilityCase &c, std::ostream *os) { *os << c.child; }

class Visibility : public TitleBar, public ::testing::WithParamInterface<VisibilityCase>
{
};

// Shows first and hides second, because some of these children start hidden and others visible; in
// this order both calls have something to prove.
TEST_P(Visibility, SetterShowsAndHidesItsChild)
{
    host->show();
    QWidget *target = child(GetParam().child);
    GetParam().setter(bar, true);
    EXPECT_TRUE(target->isVisible());
    GetParam().setter(bar, false);
    EXPECT_FALSE(target->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Setters, Visibility,
    ::testing::Values(VisibilityCase{[](WinTitleWidget *w, bool on) { w->setSystemVisible(on); }, "pb_System"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setLeftMenuVisible(on); }, "m_leftMenu"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setSaveVisible(on); }, "pb_Save"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setSettingVisible(on); }, "pb_Setting"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setUpdateVisible(on); }, "pb_Update"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setCommitVisible(on); }, "pb_CommitData"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setCommitMaterialVisible(on); }, "pb_CommitMaterial"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setChongQingDataVisible(on); }, "pb_CommitChongQingData"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setCloseProjectVisible(on); }, "pb_ClosePro"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setCloudVisible(on); }, "pb_Cloud"},
                      VisibilityCase{[](WinTitleWidget *w, bool on) { w->setCloudWidgetVisible(on); }, "cloud_widget"}),
                         [](const ::testing::TestParamInfo<VisibilityCase> &info) { return std::string(info.param.child); });

TEST_F(TitleBar, HiddenMenuRowHidesTheAccountAreaToo)
{
    host->show();
    // The first flag is for the menu row, the second for the account area, which sits in that row
    // and disappears with it.
    bar->setTitleMenuVisible(false, false);
    EXPECT_FALSE(child("widget_menu")->isVisible());
    EXPECT_FALSE(child("cloud_widget")->isVisible());
}

TEST_F(TitleBar, AccountAreaMovesIntoTheUpperRow)
{
    host->show();
    // The account area is kept while its row is hidden, so it has to change its parent: a child of
    // the hidden widget_menu could not be visible.
    bar->setTitleMenuVisible(false, true);
    QCoreApplication::processEvents();
    QHBoxLayout *title = layout("TitleLayout");
    QWidget *account = child("cloud_widget");
    EXPECT_EQ(account->parentWidget(), child("widget_title"));
    // The upper row is checked by position: a spacer 210 wide at 3, the application name at 4, the
    // account area at 7 and the window buttons at 8. An item added to this row shifts these
    // numbers.
    EXPECT_EQ(title->indexOf(account), 7);
    EXPECT_EQ(title->itemAt(8)->layout(), layout("horizontalLayout_3"));
    ASSERT_NE(title->itemAt(3)->spacerItem(), nullptr);
    EXPECT_EQ(title->itemAt(3)->spacerItem()->sizeHint(), QSize(210, 20));
    EXPECT_EQ(title->itemAt(4)->widget(), child("label_AppName"));
    EXPECT_TRUE(account->isVisible());
    EXPECT_FALSE(child("widget_menu")->isVisible());
}

TEST_F(TitleBar, MaximiseButtonTogglesTheWindow)
{
    host->showMaximized();
    // Leaves the window system time to carry out the change before the state is read.
    QTest::qWait(50);
    ASSERT_TRUE(host->isMaximized());
    QPushButton *maximize = button("pb_Maximize");

    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_FALSE(host->isMaximized());
    EXPECT_FALSE(maximize->isChecked());

    QTest::mouseClick(maximize, Qt::LeftButton);
    EXPECT_TRUE(host->isMaximized());
    EXPECT_TRUE(maximize->isChecked());

    bar->slotWinSize(true); // the flag is ignored: the window state decides
    EXPECT_FALSE(host->isMaximized());
    EXPECT_FALSE(maximize->isChecked());
}

// On the first start the window is maximised over the whole screen and was
// never smaller: restoring it (button or double-click) makes it smaller.
TEST_F(TitleBar, RestoringAWindowThatWasNeverSmallerShrinksIt)
{
    const QRect area = host->screen()->availableGeometry();
    for (const bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double-click" : "button");
        // Makes the normal size as large as the screen area before maximising, so there is no
        // smaller size to go back to. The second round needs this again, since the first one ends
        // at 600 x 400.
        host->showNormal();
        host->setGeometry(area);
        host->showMaximized();
        host->activateWindow();
        // The double-click is tried on an active window, so the test waits for that before it
        // clicks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host));
        QTest::qWait(50);
        ASSERT_TRUE(host->isMaximized());
        if (byDoubleClick)
            QTest::mouseDClick(child<QLabel>("label_AppName"), Qt::LeftButton);
        else
            QTest::mouseClick(button("pb_Maximize"), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_FALSE(host->isMaximized());
        // At least a tenth smaller in both directions: on an area 1920 wide the window must be
        // narrower than 1728.
        EXPECT_LT(host->width(), area.width() * 9 / 10);
        EXPECT_LT(host->height(), area.height() * 9 / 10);
        EXPECT_TRUE(area.contains(host->geometry()));
        // A window restored to a size of its own keeps that size.
        host->setGeometry(area.x() + 10, area.y() + 10, 600, 400);
        QTest::qWait(20);
        host->showMaximized();
        QTest::qWait(50);
        QTest::mouseClick(button("pb_Maximize"), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(host->size(), QSize(600, 400));
    }
}

TEST_F(TitleBar, DoubleClickTogglesTheActiveWindow)
{
    host->showNormal();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    QLabel *name = child<QLabel>("label_AppName");
    QTest::mouseDClick(name, Qt::LeftButton);
    EXPECT_TRUE(host->isMaximized());
    EXPECT_TRUE(button("pb_Maximize")->isChecked());
    QTest::mouseDClick(name, Qt::LeftButton);
    EXPECT_FALSE(host->isMaximized());
    EXPECT_FALSE(button("pb_Maximize")->isChecked());
}

TEST_F(TitleBar, PressOnAMaximisedWindowsBarUnchecksMaximise)
{
    host->showMaximized();
    QTest::qWait(50);
    QPushButton *maximize = button("pb_Maximize");
    ASSERT_TRUE(maximize->isChecked());
    // A press alone is enough, with no movement: the button already shows the restored state while
    // the mouse is down.
    QTest::mousePress(child<QLabel>("label_AppName"), Qt::LeftButton);
    EXPECT_FALSE(maximize->isChecked());
    // Ends the press, so that no mouse button stays down for the tests that follow.
    QTest::mouseRelease(child<QLabel>("label_AppName"), Qt::LeftButton);
}

TEST_F(TitleBar, PressOnAButtonDoesNotStartADrag)
{
    host->showMaximized();
    QTest::qWait(50);
    // pb_Save lies on the same bar as the label in the test before, but a press on it must not
    // count as a press on the bar.
    QTest::mouseClick(button("pb_Save"), Qt::LeftButton);
    EXPECT_TRUE(button("pb_Maximize")->isChecked());
}

TEST_F(TitleBar, MinimiseButton)
{
    host->showNormal();
    QTest::mouseClick(button("pb_Mini"), Qt::LeftButton);
    EXPECT_TRUE(host->isMinimized());
}

TEST_F(TitleBar, DefaultMaximiseOnlySetsTheButton)
{
    host->showNormal();
    // The button is checked in a fresh bar, so false is the value that shows a change. The window
    // itself must stay as it is.
    bar->setDefaultMaxmize(false);
    EXPECT_FALSE(button("pb_Maximize")->isChecked());
    EXPECT_FALSE(host->isMaximized());
}

} // namespace

#include "WinTitleWidgetTest.moc"
