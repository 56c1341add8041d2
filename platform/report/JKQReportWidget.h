#pragma once
// The report preview: a data store and a template, laid out into pages
// that build in the background and show one at a time at a zoom; paging,
// printing and the exports. Call in this order: setDataStore (or
// createDataStore with a ".QVT" data file), createMetaData, createPreview,
// previewReport.
#include "JKQDataStore.h"
#include "JKQMetaData.h"
#include "JKQPageBuilder.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPrinter;
class QScrollArea;
class JKQPreviewPage;

class JKQReportWidget : public QWidget
{
    Q_OBJECT
public:
    // Shows the print dialog for the printer; false when the user cancels.
    // Tests replace it to print without a dialog.
    using PrintDialogHook = std::function<bool(QPrinter *printer, QWidget *parent)>;
    static void setPrintDialogHook(PrintDialogHook hook);

    // engineFile: where the engine lives, kept for callers; not loaded.
    explicit JKQReportWidget(const QString &engineFile = QString(), QWidget *parent = nullptr);
    ~JKQReportWidget() override;

    void setDataStore(std::shared_ptr<JKQDataStore> store);
    // Loads the store from a ".QVT" data file; false (store left) when it does not load.
    bool createDataStore(const QString &dataFile);
    std::shared_ptr<JKQDataStore> dataStore() const { return m_store; }
    // Loads the template; false (no metadata) when it does not load.
    bool createMetaData(const QString &templateFile);
    JKQMetaData *metaData() const { return m_meta.get(); }
    std::shared_ptr<JKQMetaData> metaDataShared() const { return m_meta; }
    QString templateFile() const { return m_templateFile; }
    // The last load error, "" after a good load.
    QString errorString() const { return m_error; }

    void createPreview();
    // Starts laying out the pages; the first page shows as soon as it is built.
    void previewReport();
    // The running or last build; null before previewReport.
    JKQPageBuilder *pageBuilder() const { return m_builder; }

    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    int zoom() const { return m_zoom; }

    void zoomTo(quint16 percent);
    void setZoomScale(const QString &text);
    void setPageIndex(const QString &text);
    bool print();
    // Prints the template itself: its texts and bindings, no data.
    bool printPattern();
    // Provider text with the target path; true when the file was written.
    bool exportReport(const QString &provider);

signals:
    void canPrePage(bool can);
    void canNextPage(bool can);
    void currentPageIndex(const QString &index);
    void zoomScale(const QString &scale);

public slots:
    void firstPage();
    void prePage();
    void nextPage();
    void lastPage();
    void zoomFullPage();

private:
    void showPage(int index);
    void emitPageState();
    void updatePageView();
    bool printPages(const std::vector<JKQPage> &pages, const JKQMetaData *meta);
    void finishBuild();

    QString m_engineFile;
    std::shared_ptr<JKQDataStore> m_store;
    std::shared_ptr<JKQMetaData> m_meta;
    QString m_templateFile;
    QString m_error;
    QPointer<JKQPageBuilder> m_builder;
    QScrollArea *m_scroll = nullptr;
    JKQPreviewPage *m_view = nullptr;
    int m_page = 0;
    int m_zoom = 100;
    bool m_lastCanPre = false;
    bool m_lastCanNext = false;
    bool m_stateKnown = false;
};
