/*
 * Copies a grid as shown into rows of cells and writes them to a spreadsheet file. doExport()
 * collects the visible columns, then the title rows, the visible data rows and the footer rows;
 * save() hands the result to the .xlsx writer or writes it as XML itself, depending on the file
 * name. The two share m_rows, m_widths and m_title, so doExport() has to run before save(), and
 * load() before both because it clears the rows. execute() runs the whole sequence.
 */
#include "KorvanTableViewToExcel.h"

#include "KorvanGridXlsx.h"
#include "KorvanMultiHeaderView.h"
#include "QVTGridSetting.h"
#include "QVTTableView.h"

#include <KRVSpreadsheetXml.h>

#include <QDesktopServices>
#include <QFile>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QUrl>

#include <vector>

bool KorvanTableViewToExcel::load(const QString &templateName)
{
    m_rows.clear();
    if (templateName.isEmpty())
        return true;
    if (!QFile::exists(templateName)) {
        m_error = QStringLiteral("template '%1' not found").arg(templateName);
        return false;
    }
    return true;
}

namespace {

// Appends the rows depth first, each parent before its children. A hidden row takes its whole
// subtree with it, and children of a collapsed row are left out.
void visibleRows(const QTreeView *view, const QModelIndex &parent, QVector<QModelIndex> &out)
{
    const QAbstractItemModel *m = view->model();
    const int n = m->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        if (view->isRowHidden(r, parent))
            continue;
        const QModelIndex i = m->index(r, 0, parent);
        out.append(i);
        if (m->hasChildren(i) && view->isExpanded(i))
            visibleRows(view, i, out);
    }
}

KorvanTableViewToExcel::Cell valueCell(const QModelIndex &i)
{
    KorvanTableViewToExcel::Cell c;
    const QVariant shown = i.data(Qt::DisplayRole);
    c.text = shown.toString();
    // Without a display text the cell stays blank, except that a boolean edit value is written as
    // 1 or 0, as for a column shown as check boxes.
    if (c.text.isEmpty()) {
        const QVariant edit = i.data(Qt::EditRole);
        if (edit.type() == QVariant::Bool) {
            c.boolean = true;
            c.value = edit.toBool() ? 1 : 0;
        }
        return c;
    }
    bool ok = false;
    const double v = c.text.toDouble(&ok);
    // Numbers stay numbers unless the text carries more than the value
    // (leading zeros of codes, ids beyond a double's precision).
    if (ok && !c.text.isEmpty() && c.text.size() < 16 && !(c.text.startsWith(QLatin1Char('0')) && c.text.size() > 1 && c.text[1] != QLatin1Char('.'))) {
        // So "0", "0.5" and "12.5" become numbers, while "007" and a text of 16 or more characters
        // stay strings.
        c.number = true;
        c.value = v;
    }
    return c;
}

} // namespace

bool KorvanTableViewToExcel::doExport(const QString &sheetTitle)
{
    m_title = sheetTitle;
    m_rows.clear();
    m_widths.clear();
    if (!m_view || !m_view->model()) {
        m_error = QStringLiteral("no grid to export");
        return false;
    }
    const QAbstractItemModel *model = m_view->model();
    const QHeaderView *h = m_view->header();
    // Logical indexes of the visible columns in visual order. Titles, data and footers all go
    // through this list, so position k in a row is the same column everywhere, and m_widths runs
    // parallel to it.
    QVector<int> cols;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!m_view->isColumnHidden(c)) {
            cols.append(c);
            m_widths.append(m_view->columnWidth(c));
        }
    }
    // Title rows with merges; a plain header gives one caption row.
    if (m_titles) {
        auto *mh = qobject_cast<const KorvanMultiHeaderView *>(h);
        const QVTGridSetting *gs = mh ? mh->gridSetting() : nullptr;
        const int titleRows = gs ? gs->titleRowCount() : 0;
        if (titleRows == 0) {
            Row row;
            for (int c : cols) {
                Cell cell;
                cell.text = model->headerData(c, Qt::Horizontal).toString();
                cell.title = true;
                row.push_back(cell);
            }
            m_rows.push_back(row);
        }
        const size_t first = m_rows.size();
        // All title rows must exist before the first is filled, because a cell merged downwards
        // marks cells in later rows as covered.
        for (int r = 0; r < titleRows; ++r)
            m_rows.emplace_back(size_t(cols.size()));
        for (int r = 0; r < titleRows; ++r) {
            for (int k = 0; k < cols.size(); ++k) {
                Cell &cell = m_rows[first + size_t(r)][size_t(k)];
                cell.title = true;
                // Belongs to a merge that began further left or above, whose first cell carries
                // the caption and the spans.
                if (cell.covered)
                    continue;
                const KRVTitleCell *tc = gs->titleRows(r)->cells(cols[k]);
                cell.text = tc ? tc->caption() : QString();
                const int id = tc ? tc->mergeId() : -1;
                if (id < 0)
                    continue;
                int across = 0;
                // Counts the further cells, not the width: three visible neighbours with the same
                // id give the first one mergeAcross 2. Hidden columns are not in cols and so do
                // not interrupt the run.
                while (k + across + 1 < cols.size()) {
                    const KRVTitleCell *n = gs->titleRows(r)->cells(cols[k + across + 1]);
                    if (!n || n->mergeId() != id)
                        break;
                    ++across;
                }
                int down = 0;
                // Only the merge's first column is looked at on the way down, so a merge is taken
                // to be a full rectangle.
                while (r + down + 1 < titleRows) {
                    const KRVTitleCell *n = gs->titleRows(r + down + 1)->cells(cols[k]);
                    if (!n || n->mergeId() != id)
                        break;
                    ++down;
                }
                cell.mergeAcross = across;
                cell.mergeDown = down;
                for (int dr = 0; dr <= down; ++dr)
                    for (int dc = 0; dc <= across; ++dc)
                        if (dr || dc)
                            m_rows[first + size_t(r + dr)][size_t(k + dc)].covered = true;
            }
        }
    }
    QVector<QModelIndex> shown;
    visibleRows(m_view, QModelIndex(), shown);
    const QItemSelectionModel *sel = m_view->selectionModel();
    for (const QModelIndex &first : shown) {
        // A row counts only when it is selected as a whole. Without a selection model the filter
        // has no effect and all visible rows are written.
        if (m_selectedOnly && sel && !sel->isRowSelected(first.row(), first.parent()))
            continue;
        Row row;
        // The collected indexes are those of column 0; sibling() leads from there to the other
        // cells of the row.
        for (int c : cols)
            row.push_back(valueCell(first.sibling(first.row(), c)));
        m_rows.push_back(row);
    }
    if (m_footer)
        if (auto *fv = qobject_cast<const KorvanFooterTableView *>(m_view))
            for (int r = 0; r < fv->totalRowCount(); ++r) {
                Row row;
                for (int c : cols) {
                    Cell cell;
                    cell.text = fv->footerText(r, c);
                    row.push_back(cell);
                }
                m_rows.push_back(row);
            }
    return true;
}

bool KorvanTableViewToExcel::save(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return korvanxlsx::writeWorkbook(m_rows, m_widths, spreadsheetSheetName(m_title), fileName, &m_error);
    // The file replaces the old one only when complete.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    SpreadsheetXmlWriter x(&f);
    SpreadsheetXmlWriter::Style title;
    title.id = QStringLiteral("title");
    title.horizontal = title.vertical = "Center";
    title.bold = true;
    x.beginWorkbook({title});
    QVector<double> widths;
    // A column width of 100 is passed on as 75; a width of 0 counts as 1.
    for (int width : m_widths)
        widths.append(qMax(1, width) * 0.75);
    x.beginSheet(spreadsheetSheetName(m_title), widths);
    const QString titleId = title.id;
    for (const Row &row : m_rows) {
        x.beginRow();
        for (size_t k = 0; k < row.size(); ++k) {
            const Cell &c = row[k];
            // The merge's first cell already spans this place. The column number below comes from
            // k, so the cells after a skipped one keep their column.
            if (c.covered)
                continue;
            const SpreadsheetXmlWriter::Type type = c.boolean  ? SpreadsheetXmlWriter::Type::Boolean
                                                    : c.number ? SpreadsheetXmlWriter::Type::Number
                                                               : SpreadsheetXmlWriter::Type::String;
            x.cell(int(k) + 1, type, c.text, c.value, c.mergeAcross, c.mergeDown, c.title ? titleId : QString());
        }
        x.endRow();
    }
    x.endSheet();
    // commit() is reached only after a complete workbook; without it QSaveFile drops its temporary
    // file and the old file stays as it was.
    if (!x.endWorkbook() || !f.commit()) {
        m_error = f.errorString();
        return false;
    }
    return true;
}

bool KorvanTableViewToExcel::execute(KRVTableView *view, const QString &fileName, const QString &title, bool selectedOnly,
                                     bool openAfterwards, bool titleRows, bool footerRows)
{
    KorvanTableViewToExcel x;
    x.load(QString());
    x.setTableView(view);
    x.setSelectedRowsOnly(selectedOnly);
    x.setTitleRows(titleRows);
    x.setFooterRows(footerRows);
    if (!x.doExport(title) || !x.save(fileName))
        return false;
    // Whether the file could be opened does not change the result: the export itself has succeeded
    // by now.
    if (openAfterwards)
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return true;
}
