#pragma once
// The report designer: the page header, detail and footer grids as
// editable cells, the data sources' fields with their captions, and the
// tools to bind a cell to a field, set texts, column widths, rows and cell
// formats, and save the template.
#include "JKQDataStore.h"
#include "JKQMetaData.h"

#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QComboBox;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class JKQReportWidget;

class JKQDesignerBaseWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum Band { Header = 0, Detail = 1, Footer = 2 };

    explicit JKQDesignerBaseWindow(QWidget *parent = nullptr);
    ~JKQDesignerBaseWindow() override;

    // Opens the template file with the data sources of the widget; false
    // (nothing changed) when the file does not load.
    bool passMetaData(JKQReportWidget *widget, const QString &file);
    // The same with a store of one's own.
    bool openTemplate(const QString &file, std::shared_ptr<JKQDataStore> store);

    QString fileName() const { return m_file; }
    std::shared_ptr<JKQDataStore> dataStore() const { return m_store; }
    // The template as the grids show it now.
    JKQMetaData currentMetaData() const;
    QString errorString() const { return m_error; }

    QTableWidget *grid(Band band) const { return m_grids[band]; }
    QTabWidget *bands() const { return m_tabs; }
    QTreeWidget *fieldList() const { return m_fields; }
    void setCurrentBand(Band band);
    // Binds the current cell of the current band to the field ("[source.field]").
    bool bindCurrentCell(const QString &source, const QString &field);
    // Column width (0.1 mm) of the current cell's column.
    void setCurrentColumnWidth(int width);
    void insertRow();
    void removeRow();
    void insertColumn();
    void removeColumn();
    // Format (1-based, 0 none) of the selected cells.
    void setSelectedFormat(int format);

    // Writes the template to its file; false with the reason.
    bool saveTemplate();
    // Writes the current work to a new temporary template and its ".QVT"
    // data file beside it (JKQDesignerTempFileHelper); false with the reason.
    bool writeTempFiles();

    QAction *saveAction() const { return m_save; }
    QAction *previewAction() const { return m_preview; }

protected:
    // Called after the temporary files are written by the preview action.
    virtual void previewWritten() {}
    QAction *m_openAction = nullptr;
    QAction *m_saveAsAction = nullptr;

private:
    void loadGrids();
    void loadFieldList();
    void syncCurrentColumn();
    void fieldActivated();
    void saveAs();
    void open();

    QString m_file;
    QString m_error;
    std::shared_ptr<JKQDataStore> m_store;
    JKQMetaData m_meta;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_grids[3] = {nullptr, nullptr, nullptr};
    QTreeWidget *m_fields = nullptr;
    QSpinBox *m_width = nullptr;
    QComboBox *m_format = nullptr;
    QAction *m_save = nullptr;
    QAction *m_preview = nullptr;
    bool m_loading = false;
};
