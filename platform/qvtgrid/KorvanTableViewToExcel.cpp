#include "KorvanTableViewToExcel.h"

#include "KorvanGridXlsx.h"
#include "KorvanMultiHeaderView.h"
#include "QVTGridSetting.h"
#include "QVTTableView.h"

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
        for (int r = 0; r < titleRows; ++r)
            m_rows.emplace_back(size_t(cols.size()));
        for (int r = 0; r < titleRows; ++r) {
            for (int k = 0; k < cols.size(); ++k) {
                Cell &cell = m_rows[first + size_t(r)][size_t(k)];
                cell.title = true;
                if (cell.covered)
                    continue;
                const KRVTitleCell *tc = gs->titleRows(r)->cells(cols[k]);
                cell.text = tc ? tc->caption() : QString();
                const int id = tc ? tc->mergeId() : -1;
                if (id < 0)
                    continue;
                int across = 0;
                while (k + across + 1 < cols.size()) {
                    const KRVTitleCell *n = gs->titleRows(r)->cells(cols[k + across + 1]);
                    if (!n || n->mergeId() != id)
                        break;
                    ++across;
                }
                int down = 0;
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
        if (m_selectedOnly && sel && !sel->isRowSelected(first.row(), first.parent()))
            continue;
        Row row;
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

namespace {

QString sheetName(const QString &title)
{
    QString s = title;
    for (QChar ch : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('*'), QLatin1Char('['), QLatin1Char(']'), QLatin1Char(':')})
        s.replace(ch, QLatin1Char('_'));
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

} // namespace

namespace {

// XML text of a value; characters XML 1.0 does not allow are left out.
void appendEscaped(QByteArray &out, const QString &text, bool attribute)
{
    // Most texts hold nothing to escape or leave out: taken whole.
    bool plain = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u < 0x20 || u == '&' || u == '<' || u == '>' || u == '"') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text.toUtf8();
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
        case '\n':
            if (attribute)
                out += c == '\t' ? "&#9;" : "&#10;";
            else
                out += ch;
            break;
        default:
            if (c >= 0x20)
                out += ch;
        }
    }
}

} // namespace

bool KorvanTableViewToExcel::save(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return korvanxlsx::writeWorkbook(m_rows, m_widths, sheetName(m_title), fileName, &m_error);
    // Cells are data of their type, never formulas. The text goes out in
    // pieces of about a megabyte; the file replaces the old one only when
    // complete.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = f.errorString();
        return false;
    }
    constexpr int kPiece = 1 << 20;
    QByteArray x;
    x.reserve(kPiece + (1 << 16));
    bool written = true;
    const auto flush = [&] {
        written = written && f.write(x) == x.size();
        x.clear();
    };
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
         "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
         "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         "    <ss:Styles>\n        <ss:Style ss:ID=\"title\">\n"
         "            <ss:Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n"
         "            <ss:Font ss:Bold=\"1\"/>\n        </ss:Style>\n    </ss:Styles>\n"
         "    <ss:Worksheet ss:Name=\"";
    appendEscaped(x, sheetName(m_title), true);
    x += "\">\n        <ss:Table>\n";
    for (int width : m_widths) {
        x += "            <ss:Column ss:Width=\"";
        x += QByteArray::number(qMax(1, width) * 0.75);
        x += "\"/>\n";
    }
    // The opening of a cell in each column.
    std::vector<QByteArray> openings;
    for (const Row &row : m_rows)
        while (openings.size() < row.size())
            openings.push_back("                <ss:Cell ss:Index=\"" + QByteArray::number(qulonglong(openings.size() + 1)) + '"');
    for (const Row &row : m_rows) {
        x += "            <ss:Row>\n";
        for (size_t k = 0; k < row.size(); ++k) {
            const Cell &c = row[k];
            if (c.covered)
                continue;
            x += openings[k];
            if (c.mergeAcross) {
                x += " ss:MergeAcross=\"";
                x += QByteArray::number(c.mergeAcross);
                x += '"';
            }
            if (c.mergeDown) {
                x += " ss:MergeDown=\"";
                x += QByteArray::number(c.mergeDown);
                x += '"';
            }
            if (c.title)
                x += " ss:StyleID=\"title\"";
            if (c.number || c.boolean || !c.text.isEmpty()) {
                x += ">\n                    <ss:Data ss:Type=\"";
                if (c.boolean) {
                    x += "Boolean\">";
                    x += QByteArray::number(int(c.value));
                } else if (c.number) {
                    x += "Number\">";
                    x += QByteArray::number(c.value, 'g', 15);
                } else {
                    x += "String\">";
                    appendEscaped(x, c.text, false);
                }
                x += "</ss:Data>\n                </ss:Cell>\n";
            } else {
                x += "/>\n";
            }
        }
        x += "            </ss:Row>\n";
        if (x.size() >= kPiece)
            flush();
    }
    x += "        </ss:Table>\n    </ss:Worksheet>\n</Workbook>\n";
    flush();
    if (!written || !f.commit()) {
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
    if (openAfterwards)
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    return true;
}
