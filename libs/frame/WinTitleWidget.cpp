/*
 * Builds the title bar and links it to the window it controls. Most tool buttons pass their clicks
 * on as signals, while cloud and exit call slots of the window by name. Minimising, maximising and
 * dragging act on the window directly, and an event filter brings the maximise button back in line
 * when the window state changes by other means. Module tabs live in an exclusive button group and
 * in a map by name, which also gives the place of the next tab.
 */
#include "WinTitleWidget.h"
#include "ui_WinTitleWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

const char *const kModuleTabSheet =
    "QPushButton:checked{border:1px solid rgb(240,245,250);"
    "border-top-left-radius:2px;border-top-right-radius:2px;}";

// Keeps the maximise button in step with state changes made by the window
// system (keyboard shortcuts, a drag that restores the window, ...).
class MaximizeStateFollower : public QObject
{
public:
    // The button is the parent, so the follower is destroyed together with it.
    MaximizeStateFollower(QWidget *window, QPushButton *button)
        : QObject(button), m_window(window), m_button(button)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Reads the state from the window instead of toggling, so repeated events do no harm.
        if (watched == m_window && event->type() == QEvent::WindowStateChange)
            m_button->setChecked(m_window->isMaximized());
        // False lets the event go on to the window, which still needs it.
        return false;
    }

private:
    QWidget *m_window;
    QPushButton *m_button;
};

} // namespace

WinTitleWidget::WinTitleWidget(WId winId, QWidget *window, QWidget *parent)
    : QWidget(parent), m_winId(winId), ui(new Ui::WinTitleWidget), m_window(window)
{
    ui->setupUi(this);

    m_buttonGroup = new QButtonGroup(ui->widget_menu);
    // At most one module tab is checked at a time; checking one releases the other.
    m_buttonGroup->setExclusive(true);

    m_sysMenu = new QMenu(ui->pb_System);
    ui->pb_System->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui->pb_System->setMenu(m_sysMenu);

    connect(ui->pb_System, &QPushButton::clicked, this, &WinTitleWidget::sigSystemClicked);
    connect(ui->pb_Save, &QPushButton::clicked, this, &WinTitleWidget::sigSaveClicked);
    // This button and the commit buttons start hidden and appear only through their setters.
    ui->pb_Setting->hide();
    connect(ui->pb_Setting, &QPushButton::clicked, this, &WinTitleWidget::sigSettingClicked);
    connect(ui->pb_Update, &QPushButton::clicked, this, &WinTitleWidget::sigUpdateChicked);
    ui->pb_CommitData->hide();
    connect(ui->pb_CommitData, &QPushButton::clicked, this, &WinTitleWidget::sigCommitChicked);
    ui->pb_CommitMaterial->hide();
    connect(ui->pb_CommitMaterial, &QPushButton::clicked, this, &WinTitleWidget::sigCommitMaterialDataClicked);
    connect(ui->pb_ClosePro, &QPushButton::clicked, this, &WinTitleWidget::sigCloseProClicked);
    // The window is known here only as a QWidget, so its slot is looked up by name at run time.
    // The window class must declare slotOpenCloud() and, for the exit button, slotClose(); a
    // missing or renamed slot gives only a run-time warning.
    if (m_window)
        connect(ui->pb_Cloud, SIGNAL(clicked()), m_window, SLOT(slotOpenCloud()));
    connect(ui->pb_Mini, &QPushButton::clicked, this, &WinTitleWidget::slotMinimize);
    connect(ui->pb_Maximize, &QPushButton::clicked, this, &WinTitleWidget::slotWinSize);
    if (m_window)
        connect(ui->pb_Exit, SIGNAL(clicked()), m_window, SLOT(slotClose()));
    ui->pb_CommitChongQingData->hide();
    connect(ui->pb_CommitChongQingData, &QPushButton::clicked, this, &WinTitleWidget::sigCommitChongQingData);
    ui->label_ProjectName->hide();

    if (m_window)
        new MaximizeStateFollower(m_window, ui->pb_Maximize);
}

WinTitleWidget::~WinTitleWidget()
{
    // Clears only the pointers; the buttons are children of the menu widget and are destroyed with
    // it.
    m_moduleButtons.clear();
    delete ui;
}

// Names must be unique, since the map keeps one button per name. The id is the one reported by
// buttonGroup().
QPushButton *WinTitleWidget::addModule(const QString &name, int id)
{
    auto *button = new QPushButton(ui->widget_menu);
    button->setCheckable(true);
    button->setText(name);
    button->setFixedSize(90, 28);
    button->setStyleSheet(QString::fromLatin1(kModuleTabSheet));
    m_buttonGroup->addButton(button, id);
    // The map does not yet hold the new button, so its size is the next free place: with two
    // modules present the third goes to index 2, ahead of other items that follow the tabs in the
    // layout.
    ui->horizontalLayout_2->insertWidget(m_moduleButtons.size(), button);
    m_moduleButtons.insert(name, button);
    return button;
}

void WinTitleWidget::removeModule(const QString &name)
{
    // An unknown name gives a null pointer and leaves everything as it is.
    QPushButton *button = m_moduleButtons.value(name);
    if (!button)
        return;
    m_moduleButtons.remove(name);
    m_buttonGroup->removeButton(button);
    ui->horizontalLayout_2->removeWidget(button);
}

QButtonGroup *WinTitleWidget::buttonGroup()
{
    return m_buttonGroup;
}

QAction *WinTitleWidget::addSysMenu(const QString &text, QIcon &icon)
{
    return m_sysMenu->addAction(icon, text);
}

// A negative index, or an empty layout, appends the button.
void WinTitleWidget::InsertLeftMenuButton(QAbstractButton *button, int index)
{
    if (!button)
        return;
    button->setParent(ui->m_leftMenu);
    if (index >= 0 && ui->m_leftMenuHLayout->count() > 0)
        ui->m_leftMenuHLayout->insertWidget(index, button);
    else
        ui->m_leftMenuHLayout->addWidget(button);
}

void WinTitleWidget::InsertRightMenuButton(QAbstractButton *button, int index)
{
    if (!button)
        return;
    // The layout itself treats a negative index as the end.
    ui->horizontalLayout_3->insertWidget(index, button);
}

void WinTitleWidget::setAppName(QString name)
{
    ui->label_AppName->setText(name + QLatin1Char(' '));
}

// An empty name hides the label, so no empty brackets are shown when no project is open.
void WinTitleWidget::setProjectName(QString name)
{
    if (name.isEmpty()) {
        ui->label_ProjectName->hide();
        ui->label_ProjectName->clear();
        return;
    }
    ui->label_ProjectName->setText(tr("[工程-%1]").arg(name));
    ui->label_ProjectName->show();
}

void WinTitleWidget::setAccountName(const QString &name)
{
    ui->label_account->setText(name);
}

void WinTitleWidget::setLogoPath(const QString &path)
{
    // Replaces the button's whole style sheet, so the rule that hides the menu arrow has to be
    // given again with the picture.
    ui->pb_System->setStyleSheet(
        QStringLiteral("QPushButton{border:none;image: url(%1);}QPushButton::menu-indicator{image:none;}").arg(path));
}

void WinTitleWidget::setMirelIcon()
{
    ui->pb_System->setIcon(QIcon(QStringLiteral(":/Resources/Title/Mirel.png")));
    ui->pb_System->setIconSize(QSize(32, 32));
}

// stored is the member flag of the button concerned and is updated here. Both flags start as
// false, so a first call with false returns early and keeps the icon and tip from the form.
void WinTitleWidget::setPendingIcon(QPushButton *button, bool &stored, bool pending, const QString &pendingIcon,
                                    const QString &pendingTip, const QString &idleIcon, const QString &idleTip)
{
    if (stored == pending)
        return;
    stored = pending;
    button->setIcon(QIcon(pending ? pendingIcon : idleIcon));
    button->setToolTip(pending ? pendingTip : idleTip);
    button->setIconSize(QSize(32, 32));
}

void WinTitleWidget::setUpdateIcon(bool pending)
{
    setPendingIcon(ui->pb_Update, m_updatePending, pending, QStringLiteral(":/Resources/Title/waitUpdate.png"),
                   tr("云端有新的数据,请及时更新"), QStringLiteral(":/Resources/Title/update.png"), tr("数据更新"));
}

void WinTitleWidget::setCommintIcon(bool pending)
{
    setPendingIcon(ui->pb_CommitData, m_commitPending, pending, QStringLiteral(":/Resources/Title/waitCommitData.png"),
                   tr("本地有数据修改,请及时上传"), QStringLiteral(":/Resources/Title/CommitData.png"), tr("数据上传"));
}

void WinTitleWidget::setDefaultMaxmize(bool checked)
{
    ui->pb_Maximize->setChecked(checked);
}

void WinTitleWidget::setTitleMenuVisible(bool menuVisible, bool moveAccount)
{
    ui->widget_menu->setVisible(menuVisible);
    if (!menuVisible && moveAccount) {
        // The spacer is inserted first and takes part in the count, so index 7 below refers to the
        // layout that already contains it. Each such call adds another spacer, so it belongs to
        // one-time setup.
        ui->TitleLayout->insertSpacerItem(3, new QSpacerItem(210, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        ui->TitleLayout->insertWidget(7, ui->cloud_widget);
    }
}

// These setters only switch visibility; connections and pending flags stay as they are while a
// button is hidden.
void WinTitleWidget::setSystemVisible(bool visible) { ui->pb_System->setVisible(visible); }
void WinTitleWidget::setLeftMenuVisible(bool visible) { ui->m_leftMenu->setVisible(visible); }
void WinTitleWidget::setSaveVisible(bool visible) { ui->pb_Save->setVisible(visible); }
void WinTitleWidget::setSettingVisible(bool visible) { ui->pb_Setting->setVisible(visible); }
void WinTitleWidget::setUpdateVisible(bool visible) { ui->pb_Update->setVisible(visible); }
void WinTitleWidget::setCommitVisible(bool visible) { ui->pb_CommitData->setVisible(visible); }
void WinTitleWidget::setCommitMaterialVisible(bool visible) { ui->pb_CommitMaterial->setVisible(visible); }
void WinTitleWidget::setChongQingDataVisible(bool visible) { ui->pb_CommitChongQingData->setVisible(visible); }
void WinTitleWidget::setCloseProjectVisible(bool visible) { ui->pb_ClosePro->setVisible(visible); }
void WinTitleWidget::setCloudVisible(bool visible) { ui->pb_Cloud->setVisible(visible); }
void WinTitleWidget::setCloudWidgetVisible(bool visible) { ui->cloud_widget->setVisible(visible); }

void WinTitleWidget::slotMinimize()
{
    if (m_window)
        m_window->showMinimized();
}

// The direction comes from the window's real state, not from the button, which is set to match. A
// null window is ignored.
void WinTitleWidget::toggleMaximized(QWidget *window)
{
    if (!window)
        return;
    if (window->isMaximized()) {
        ui->pb_Maximize->setChecked(false);
        // Taken before showNormal, so the test below judges the size the window had before it was
        // maximised.
        const QRect normal = window->normalGeometry();
        window->showNormal();
        // A window that was never smaller (the first start shows it
        // maximised over the whole screen) is restored to three quarters of
        // the screen, in its middle: restoring must be seen.
        if (const QScreen *screen = window->screen()) {
            const QRect area = screen->availableGeometry();
            // Integer form of 95 percent of the width and 90 percent of the height; both must be
            // reached. On a 1920 by 1040 area the limits are 1824 and 936, and a window that large
            // is restored to 1440 by 780.
            if (!normal.isValid() || (normal.width() * 20 >= area.width() * 19 && normal.height() * 10 >= area.height() * 9)) {
                QRect smaller(0, 0, area.width() * 3 / 4, area.height() * 3 / 4);
                smaller.moveCenter(area.center());
                window->setGeometry(smaller);
            }
        }
    } else {
        ui->pb_Maximize->setChecked(true);
        window->showMaximized();
    }
}

// The button's checked value is ignored because toggleMaximized asks the window itself.
void WinTitleWidget::slotWinSize(bool isMax)
{
    Q_UNUSED(isMax)
    toggleMaximized(m_window);
}

void WinTitleWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget *target = m_window ? m_window : window();
    if (target->isMaximized())
        ui->pb_Maximize->setChecked(false);
    // The window system carries out the move, which a frameless window cannot start from a native
    // caption. The handle is null until the native window exists.
    if (QWindow *handle = target->windowHandle())
        handle->startSystemMove();
    event->accept();
}

void WinTitleWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget *active = QApplication::activeWindow();
    // Acts on the active window, and on the linked window only when the application has none
    // active.
    toggleMaximized(active ? active : m_window);
    event->accept();
}
