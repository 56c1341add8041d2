/*
 * Edits a report template made of three band grids: page header, detail and page footer. m_meta is
 * the truth and the table widgets mirror it. Text, row heights, widths and formats are written to
 * it as they change, whereas inserting or removing rows and columns alters m_meta first and then
 * rebuilds the widgets with loadGrids(). m_loading marks changes made by the code itself, so that
 * signal handlers do not write them back. Preview writes the template and its data to temporary
 * files before it starts.
 */
#include "JKQDesignerBaseWindow.h"

#include "JKQDesignerTempFileHelper.h"
#include "JKQReportWidget.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// A width of 200 units shows as 120 pixels, a row height of 60 units as 36.
constexpr double kPixelsPerUnit = 0.6; // grid column width on screen per 0.1 mm
// Shown for columns whose stored width is 0, which have no size of their own to scale.
constexpr int kFreeColumnPixels = 120;
// Source rows of the field tree carry only kSourceRole; field rows carry both roles, which is how
// fieldActivated() tells them apart.
constexpr int kSourceRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;

JKQBand &bandOf(JKQMetaData &m, int band)
{
    return band == 0 ? m.header : band == 1 ? m.detail : m.footer;
}

QColor formatColor(int format)
{
    if (format <= 0)
        return QColor(Qt::white);
    // Neighbouring formats get hues 67 degrees apart, wrapped at 360: format 1 has hue 67, format
    // 2 has 134 and format 6 has 402 - 360 = 42. Low saturation keeps the cell text readable.
    return QColor::fromHsv((format * 67) % 360, 40, 250);
}

} // namespace

JKQDesignerBaseWindow::JKQDesignerBaseWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(tr("Report Designer"));
    QToolBar *bar = addToolBar(tr("Design"));
    // QMainWindow tells toolbars apart by object name when it saves and restores their state.
    bar->setObjectName(QStringLiteral("designToolBar"));
    m_openAction = bar->addAction(tr("&Open..."), this, &JKQDesignerBaseWindow::open);
    m_save = bar->addAction(tr("&Save"), this, [this] {
        if (!saveTemplate())
            QMessageBox::warning(this, tr("Report Designer"), m_error);
    });
    m_save->setShortcut(QKeySequence::Save);
    m_saveAsAction = bar->addAction(tr("Save &As..."), this, &JKQDesignerBaseWindow::saveAs);
    m_preview = bar->addAction(tr("&Preview"), this, [this] {
        if (writeTempFiles())
            previewWritten();
        else
            QMessageBox::warning(this, tr("Report Designer"), m_error);
    });
    bar->addSeparator();
    bar->addAction(tr("Insert Row"), this, &JKQDesignerBaseWindow::insertRow);
    bar->addAction(tr("Remove Row"), this, &JKQDesignerBaseWindow::removeRow);
    bar->addAction(tr("Insert Column"), this, &JKQDesignerBaseWindow::insertColumn);
    bar->addAction(tr("Remove Column"), this, &JKQDesignerBaseWindow::removeColumn);
    addToolBarBreak();
    bar = addToolBar(tr("Cell"));
    bar->setObjectName(QStringLiteral("cellToolBar"));
    bar->addWidget(new QLabel(tr("Width (0.1 mm):"), bar));
    m_width = new QSpinBox(bar);
    m_width->setRange(0, 10000);
    // Qt shows this text at the minimum of the range, so 0 reads as "auto".
    m_width->setSpecialValueText(tr("auto"));
    bar->addWidget(m_width);
    connect(m_width, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int w) {
        // syncCurrentColumn() also sets this box; without the check, merely moving to another cell
        // would count as an edit of the width.
        if (!m_loading)
            setCurrentColumnWidth(w);
    });
    bar->addWidget(new QLabel(tr("Format:"), bar));
    m_format = new QComboBox(bar);
    bar->addWidget(m_format);
    // activated fires on a user's choice and not when loadGrids() refills the box, so no m_loading
    // check is needed.
    connect(m_format, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { setSelectedFormat(i); });

    auto *split = new QSplitter(this);
    m_fields = new QTreeWidget(split);
    m_fields->setHeaderLabels({tr("Field"), tr("Name")});
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, &JKQDesignerBaseWindow::fieldActivated);
    m_tabs = new QTabWidget(split);
    const QString titles[] = {tr("Page Header"), tr("Detail"), tr("Page Footer")};
    for (int b = 0; b < 3; ++b) {
        auto *g = new QTableWidget(m_tabs);
        g->setObjectName(QStringLiteral("bandGrid%1").arg(b));
        m_grids[b] = g;
        m_tabs->addTab(g, titles[b]);
        // Carries typed text and bindCurrentCell() into the template. A background change fires
        // this signal too and just stores the same text again.
        connect(g, &QTableWidget::itemChanged, this, [this, b](QTableWidgetItem *item) {
            if (m_loading)
                return;
            bandOf(m_meta, b).grid.cell(item->row(), item->column()).text = item->text();
        });
        connect(g, &QTableWidget::currentCellChanged, this, [this] { syncCurrentColumn(); });
        connect(g->verticalHeader(), &QHeaderView::sectionResized, this, [this, b](int row, int, int size) {
            // Turns pixels back into units, at least 1. Sizes set by loadGrids() must be kept out
            // because rounding would alter them: 61 units show as 37 pixels, which would come back
            // as 62.
            if (!m_loading && row < bandOf(m_meta, b).grid.rowCount())
                bandOf(m_meta, b).grid.rowHeights[row] = qMax(1, qRound(size / kPixelsPerUnit));
        });
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { syncCurrentColumn(); });
    split->addWidget(m_fields);
    split->addWidget(m_tabs);
    split->setSizes({320, 880});
    setCentralWidget(split);
    // Comes last, since loadGrids() fills the band grids and the format box and updates the width
    // box.
    m_meta = JKQMetaData::emptyReport();
    loadGrids();
    resize(1200, 800);
}

JKQDesignerBaseWindow::~JKQDesignerBaseWindow() = default;

bool JKQDesignerBaseWindow::passMetaData(JKQReportWidget *widget, const QString &file)
{
    return openTemplate(file, widget ? widget->dataStore() : nullptr);
}

bool JKQDesignerBaseWindow::openTemplate(const QString &file, std::shared_ptr<JKQDataStore> store)
{
    QString error;
    // Read into a local first, so a file that fails to load leaves the open template, its file
    // name and its store untouched.
    auto meta = JKQMetaData::fromFile(file, &error);
    if (!meta) {
        m_error = error;
        return false;
    }
    m_meta = *meta;
    m_file = file;
    m_store = std::move(store);
    m_error.clear();
    loadGrids();
    loadFieldList();
    setWindowFilePath(file);
    return true;
}

JKQMetaData JKQDesignerBaseWindow::currentMetaData() const
{
    return m_meta;
}

void JKQDesignerBaseWindow::loadGrids()
{
    // Filling the tables fires the item, section and current cell signals; the flag keeps their
    // handlers from writing half-built content into m_meta.
    m_loading = true;
    for (int b = 0; b < 3; ++b) {
        const JKQGrid &g = bandOf(m_meta, b).grid;
        QTableWidget *t = m_grids[b];
        // Also drops the selection and the current cell, which is why the insert methods set the
        // current cell again afterwards.
        t->clear();
        t->setRowCount(g.rowCount());
        t->setColumnCount(g.colCount());
        for (int c = 0; c < g.colCount(); ++c)
            t->setColumnWidth(c, g.colWidths[c] > 0 ? qRound(g.colWidths[c] * kPixelsPerUnit) : kFreeColumnPixels);
        for (int r = 0; r < g.rowCount(); ++r) {
            // Low rows stay at least 12 pixels high on screen: 10 units would give 6 pixels. The
            // stored height is not changed.
            t->setRowHeight(r, qMax(12, qRound(g.rowHeights[r] * kPixelsPerUnit)));
            for (int c = 0; c < g.colCount(); ++c) {
                auto *item = new QTableWidgetItem(g.cell(r, c).text);
                item->setBackground(formatColor(g.cell(r, c).format));
                t->setItem(r, c, item);
            }
        }
    }
    // Entry 0 means no format and entry i + 1 stands for formats[i], matching the one-based format
    // number kept in a cell.
    m_format->clear();
    m_format->addItem(tr("(none)"));
    for (int i = 0; i < m_meta.formats.size(); ++i) {
        const JKQCellFormat &f = m_meta.formats[i];
        m_format->addItem(tr("%1: lines %2 %3 %4 %5").arg(i + 1).arg(f.leftLine).arg(f.topLine).arg(f.rightLine).arg(f.bottomLine));
        m_format->setItemData(i + 1, formatColor(i + 1), Qt::BackgroundRole);
    }
    m_loading = false;
    syncCurrentColumn();
}

void JKQDesignerBaseWindow::loadFieldList()
{
    m_fields->clear();
    if (!m_store)
        return;
    for (int s = 0; s < m_store->count(); ++s) {
        JKQDataSource *src = m_store->source(s);
        // The store's name is used, not the source's own, because add() may have given it another
        // one; bindings are built from this name.
        const QString name = m_store->sourceName(s);
        const QString caption = m_store->sourceCaption(s);
        auto *top = new QTreeWidgetItem(m_fields, {caption.isEmpty() ? name : caption, name});
        top->setData(0, kSourceRole, name);
        for (int f = 0; f < src->fieldCount(); ++f) {
            const QString field = src->fieldName(f);
            const QString fieldCaption = src->fieldCaption(f);
            auto *item = new QTreeWidgetItem(top, {fieldCaption.isEmpty() ? field : fieldCaption, field});
            item->setData(0, kSourceRole, name);
            item->setData(0, kFieldRole, field);
        }
    }
    m_fields->expandAll();
    m_fields->resizeColumnToContents(0);
}

void JKQDesignerBaseWindow::setCurrentBand(Band band)
{
    m_tabs->setCurrentIndex(band);
}

bool JKQDesignerBaseWindow::bindCurrentCell(const QString &source, const QString &field)
{
    QTableWidget *t = m_grids[m_tabs->currentIndex()];
    if (t->currentRow() < 0 || t->currentColumn() < 0 || source.isEmpty() || field.isEmpty())
        return false;
    QTableWidgetItem *item = t->item(t->currentRow(), t->currentColumn());
    // Setting the text fires itemChanged, whose handler stores it in m_meta. Source Orders with
    // field Amount gives "[Orders.Amount]".
    item->setText(QStringLiteral("[%1.%2]").arg(source, field));
    return true;
}

void JKQDesignerBaseWindow::fieldActivated()
{
    QTreeWidgetItem *item = m_fields->currentItem();
    // A double click on a source row finds no field name and binds nothing.
    if (item && !item->data(0, kFieldRole).toString().isEmpty())
        bindCurrentCell(item->data(0, kSourceRole).toString(), item->data(0, kFieldRole).toString());
}

void JKQDesignerBaseWindow::syncCurrentColumn()
{
    const int b = m_tabs->currentIndex();
    const int c = m_grids[b]->currentColumn();
    const JKQGrid &g = bandOf(m_meta, b).grid;
    // The former value is restored instead of false, because this also runs from signals fired
    // inside loadGrids(), where the flag must stay set.
    const bool loading = m_loading;
    m_loading = true;
    // During a rebuild the widget's current column can lie beyond the new grid, so it is checked
    // against the template before colWidths is read.
    m_width->setEnabled(c >= 0 && c < g.colCount());
    m_width->setValue(c >= 0 && c < g.colCount() ? g.colWidths[c] : 0);
    m_loading = loading;
}

void JKQDesignerBaseWindow::setCurrentColumnWidth(int width)
{
    const int b = m_tabs->currentIndex();
    QTableWidget *t = m_grids[b];
    JKQGrid &g = bandOf(m_meta, b).grid;
    const int c = t->currentColumn();
    if (c < 0 || c >= g.colCount())
        return;
    // The template takes the width itself, 0 for auto, while the screen shows 120 pixels for auto.
    g.colWidths[c] = qMax(0, width);
    t->setColumnWidth(c, width > 0 ? qRound(width * kPixelsPerUnit) : kFreeColumnPixels);
    syncCurrentColumn();
}

void JKQDesignerBaseWindow::insertRow()
{
    const int b = m_tabs->currentIndex();
    JKQGrid &g = bandOf(m_meta, b).grid;
    if (g.rowCount() >= JKQMetaData::maxRows)
        return;
    // The new row goes below the current one, or to the end when no cell is current.
    const int at = m_grids[b]->currentRow() < 0 ? g.rowCount() : m_grids[b]->currentRow() + 1;
    // rowHeights and cells must grow together, and the new row needs one cell per column, since
    // loadGrids() reads both by the same indexes.
    g.rowHeights.insert(at, 60);
    g.cells.insert(at, QVector<JKQCell>(g.colCount()));
    loadGrids();
    m_grids[b]->setCurrentCell(at, 0);
}

void JKQDesignerBaseWindow::removeRow()
{
    const int b = m_tabs->currentIndex();
    JKQGrid &g = bandOf(m_meta, b).grid;
    const int at = m_grids[b]->currentRow();
    if (at < 0 || at >= g.rowCount())
        return;
    // Height and cells leave together, so that later rows keep their own heights.
    g.rowHeights.remove(at);
    g.cells.remove(at);
    loadGrids();
}

void JKQDesignerBaseWindow::insertColumn()
{
    const int b = m_tabs->currentIndex();
    JKQGrid &g = bandOf(m_meta, b).grid;
    if (g.colCount() >= JKQMetaData::maxCols)
        return;
    const int at = m_grids[b]->currentColumn() < 0 ? g.colCount() : m_grids[b]->currentColumn() + 1;
    g.colWidths.insert(at, 200);
    // Each row gets a cell at the same place as the new width, so rows stay as long as colWidths
    // and later texts remain under their columns.
    for (auto &row : g.cells)
        row.insert(at, JKQCell());
    loadGrids();
    m_grids[b]->setCurrentCell(0, at);
}

void JKQDesignerBaseWindow::removeColumn()
{
    const int b = m_tabs->currentIndex();
    JKQGrid &g = bandOf(m_meta, b).grid;
    const int at = m_grids[b]->currentColumn();
    if (at < 0 || at >= g.colCount())
        return;
    // The width and the cell of each row go at the same index, keeping the grid rectangular.
    g.colWidths.remove(at);
    for (auto &row : g.cells)
        row.remove(at);
    loadGrids();
}

void JKQDesignerBaseWindow::setSelectedFormat(int format)
{
    // The upper bound is included because format numbers start at 1: with three formats, 0 to 3
    // are valid.
    if (format < 0 || format > m_meta.formats.size())
        return;
    const int b = m_tabs->currentIndex();
    QTableWidget *t = m_grids[b];
    JKQGrid &g = bandOf(m_meta, b).grid;
    QList<QTableWidgetItem *> items = t->selectedItems();
    // With nothing selected, the format applies to the current cell.
    if (items.isEmpty() && t->currentItem())
        items.append(t->currentItem());
    for (QTableWidgetItem *item : items) {
        g.cell(item->row(), item->column()).format = format;
        item->setBackground(formatColor(format));
    }
}

bool JKQDesignerBaseWindow::saveTemplate()
{
    if (m_file.isEmpty()) {
        m_error = tr("The template has no file.");
        return false;
    }
    return m_meta.save(m_file, &m_error);
}

bool JKQDesignerBaseWindow::writeTempFiles()
{
    const QString file = JKQDesignerTempFileHelper::newTempFile();
    if (!m_meta.save(file, &m_error))
        return false;
    // Without a store an empty one is saved, so that the template still gets a data file beside
    // it.
    JKQDataStore empty;
    const JKQDataStore &store = m_store ? *m_store : empty;
    return store.saveDataFile(JKQDesignerTempFileHelper::dataFileOf(file), &m_error);
}

void JKQDesignerBaseWindow::saveAs()
{
    const QString file = QFileDialog::getSaveFileName(this, tr("Save Template"), m_file, tr("Report Templates (*.jkq)"));
    if (file.isEmpty())
        return;
    const QString old = m_file;
    // saveTemplate() writes to m_file, so the new name is set first and taken back on failure; a
    // later Save then goes to the former file.
    m_file = file;
    if (!saveTemplate()) {
        m_file = old;
        QMessageBox::warning(this, tr("Report Designer"), m_error);
    }
}

void JKQDesignerBaseWindow::open()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Open Template"), m_file, tr("Report Templates (*.jkq)"));
    // The current store is passed on, so the new template is edited against the same data sources.
    // A cancelled dialog returns an empty name and changes nothing.
    if (!file.isEmpty() && !openTemplate(file, m_store))
        QMessageBox::warning(this, tr("Report Designer"), m_error);
}
