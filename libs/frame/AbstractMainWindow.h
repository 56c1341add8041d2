#pragma once
// Base of an application main window without a system frame: the title bar
// above a stacked area of module pages.
#include "PanovaExport.h"

#include <QMainWindow>

class QStackedWidget;
class QVBoxLayout;
class WinTitleWidget;

class PANOVA_EXPORT AbstractMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit AbstractMainWindow(QWidget *parent);
    ~AbstractMainWindow() override;

    void addModule(int index, QWidget *page);

    // The single-sign-on request address of the cloud portal.
    virtual QString getPointURL();

public slots:
    virtual void slotClose();
    virtual void slotOpenCloud();

protected:
    void showEvent(QShowEvent *event) override;

    QStackedWidget *m_stackedWidget;
    WinTitleWidget *m_titleWidget;
    QVBoxLayout *m_centralLayout;

private:
    void initUI();
};
