#pragma once
// A craft report on the report engine: the engine's preview widget (placed
// in the hosts' layouts), its designer window, zoom, paging, printing and
// export, and the page and zoom actions of a host's tool bar. The windows
// own it and hand it to their craft-report data as its view.
#include "CraftReportView.h"

#include <JKQDesignerMainWindowEx.h>
#include <JKQReportWidget.h>
#include <QObject>
#include <QPointer>
#include <QString>

class MatterReportParam;
class QToolBar;

class PXMReportWidget : public QObject, public CraftReportView
{
    Q_OBJECT
public:
    explicit PXMReportWidget(QObject *parent = nullptr);
    ~PXMReportWidget() override;

    // The engine widget; null once a host's widget tree deleted it.
    JKQReportWidget *reportWidget() const { return m_reportWidget; }
    JKQDesignerMainWindowEx *designerWindow() const { return m_designer; }
    int zoom() const { return m_zoom; }
    // True while the engine lays out pages.
    bool isBuilding() const;
    // Stops the page build that runs (the pages made so far stay).
    void cancelBuild() override;
    // Shows or hides the engine widget.
    void setReportVisible(bool visible) override;

    void print() override;
    void printPattern();
    // True when the engine wrote the file; false while a build runs.
    bool exportReport(const QString &provider);
    void addPageActions(QToolBar *toolBar);
    void addZoomActions(QToolBar *toolBar);
    // Previews the project's "Blank.jkq".
    void showBlankReport();

    // The engine file: the program folder + "JKQEngine.dll".
    static QString engineFilePath();

public slots:
    void zoomIn();
    void zoomOut();
    void zoomScale(QString scale);
    void updateReportWidget(MatterReportParam *reportParam) override;
    void designReport(QString file) override;
    void zoomScaleEdited();
    void pageIndexEdited();
    void refreshPreView();

private:
    QPointer<JKQReportWidget> m_reportWidget;
    QPointer<JKQDesignerMainWindowEx> m_designer;
    int m_zoom = 100;
};
