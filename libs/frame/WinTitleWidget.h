/*
 * The owner passes in the window to be controlled, adds module tabs and menu entries, and then
 * sets names, visibility and pending states as the program changes. Clicks on save, update and
 * commit come back as signals for the owner to handle, while the window buttons act on the window
 * itself. Pending states are remembered here, so callers can ask for them without keeping their
 * own flags.
 */
#pragma once
// The blue two-row title bar of the frameless main window: logo with system
// menu, tool buttons, names, window buttons, module tabs and account area.
#include "PanovaExport.h"

#include <QMap>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QIcon;
class QMenu;
class QPushButton;

namespace Ui {
class WinTitleWidget;
}

class PANOVA_EXPORT WinTitleWidget : public QWidget
{
    Q_OBJECT

public:
    // window may be null; the cloud, exit and maximise links are then left out and minimising does
    // nothing. Otherwise it must outlive the title bar, which keeps the plain pointer.
    WinTitleWidget(WId winId, QWidget *window, QWidget *parent);
    ~WinTitleWidget() override;

    // Returns the new button, which stays owned by the title bar, so the caller can connect it.
    QPushButton *addModule(const QString &name, int id);
    void removeModule(const QString &name);
    QButtonGroup *buttonGroup();
    QAction *addSysMenu(const QString &text, QIcon &icon);
    void InsertLeftMenuButton(QAbstractButton *button, int index);
    void InsertRightMenuButton(QAbstractButton *button, int index);

    void setAppName(QString name);
    void setProjectName(QString name);
    void setAccountName(const QString &name);
    void setLogoPath(const QString &path);
    void setMirelIcon();
    void setUpdateIcon(bool pending);
    void setCommintIcon(bool pending);
    // Tells the state last given to setUpdateIcon, false before the first call.
    bool updatePending() const { return m_updatePending; }
    bool commitPending() const { return m_commitPending; }
    void setDefaultMaxmize(bool checked);
    void setTitleMenuVisible(bool menuVisible, bool moveAccount);

    void setSystemVisible(bool visible);
    void setLeftMenuVisible(bool visible);
    void setSaveVisible(bool visible);
    void setSettingVisible(bool visible);
    void setUpdateVisible(bool visible);
    void setCommitVisible(bool visible);
    void setCommitMaterialVisible(bool visible);
    void setChongQingDataVisible(bool visible);
    void setCloseProjectVisible(bool visible);
    void setCloudVisible(bool visible);
    void setCloudWidgetVisible(bool visible);

signals:
    void sigSaveClicked(bool);
    void sigUpdateChicked(bool);
    void sigCommitChicked(bool);
    void sigSystemClicked(bool);
    void sigSettingClicked(bool);
    void sigCloudClicked();
    void sigCloseProClicked(bool);
    void sigCommitMaterialDataClicked();
    void sigCommitChongQingData();

public slots:
    void slotMinimize();
    void slotWinSize(bool isMax);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Shared by the update and commit icons; the reference decides which of the two flags is
    // compared and changed.
    void setPendingIcon(QPushButton *button, bool &stored, bool pending, const QString &pendingIcon,
                        const QString &pendingTip, const QString &idleIcon, const QString &idleTip);
    void toggleMaximized(QWidget *window);

    WId m_winId;
    QMenu *m_sysMenu = nullptr;
    Ui::WinTitleWidget *ui;
    // Also counts the tabs: addModule uses its size as the insert position.
    QMap<QString, QPushButton *> m_moduleButtons;
    QWidget *m_window;
    QButtonGroup *m_buttonGroup = nullptr;
    bool m_commitPending = false;
    bool m_updatePending = false;
};
