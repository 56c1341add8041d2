/*
 * Turns a report template and its data store into laid-out pages, one page at a time. Impl first
 * compiles each band's cell texts into segments and flattens the detail band into a list of row
 * instances, each with the records it shows. buildSome then walks that list through the shared
 * cursor `next`, laying out header, detail rows and footer until a page is full. A zero-interval
 * timer drives it in short steps, or buildAll runs it to the end in one call. Impl holds raw
 * pointers to the template and the store, so the builder's shared pointers must outlive it.
 */
#include "JKQPageBuilder.h"

#include "JKQPagePainter.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <map>
#include <unordered_map>

namespace {

constexpr double kPad = 8;        // inner space of a cell, 0.1 mm
constexpr int kLayoutDpm = 10000; // 254 dpi: one layout unit is 0.1 mm

// A piece of a cell's text: literal, a field of a source, or the page number.
struct Segment {
    // Source and field stay -1 except for Field, where both index into the data store. The page
    // number is resolved only in fill, because compiled cells are shared by all pages.
    enum Kind { Literal, Field, Page } kind = Literal;
    QString text;
    int source = -1;
    int field = -1;
};

// When plain is true, segments is empty and fill returns literal unchanged. Otherwise the
// segments, joined in order, give the text.
struct CompiledCell {
    QVector<Segment> segments;
    bool plain = true; // only literal text
    QString literal;
};

struct FormatMetrics {
    QFont font;
    QFontMetricsF metrics{QFont()};
    JKQCellFormat format;
    // Advances of the characters met so far: text is drawn unshaped and
    // unkerned, so a line's width is the sum of its characters'.
    mutable QHash<ushort, double> advances;

    double width(const QString &text) const
    {
        double w = 0;
        for (const QChar ch : text) {
            // Half of a surrogate pair has no width of its own, so such text is measured whole
            // instead of character by character.
            if (ch.isSurrogate())
                return metrics.horizontalAdvance(text);
            auto it = advances.constFind(ch.unicode());
            if (it == advances.constEnd())
                it = advances.insert(ch.unicode(), metrics.horizontalAdvance(ch));
            w += it.value();
        }
        return w;
    }
};

// Records in scope while a row is filled: per source, the record shown.
using Context = QVector<QPair<int, int>>;

// One printing of a detail grid row. A row that repeats over ten records gives ten instances with
// the same row and different contexts.
struct Instance {
    int row = 0;
    Context ctx;
};

// Rows repeated per record of a source; children repeat per record of
// theirs that links to the record of this one.
struct Group {
    int source = -1;
    int link = -1; // field of this source pointing at the enclosing group's record
    QVector<int> rows;
    // Indices into the groups vector, not pointers, since that vector still grows while groups are
    // being nested.
    QVector<int> children;
};

// A top-level entry of the detail band, in template order: either a single row or a group together
// with all that nests in it.
struct Item {
    int row = 0;
    int group = -1; // -1: a row printed once
};

} // namespace

struct JKQPageBuilder::Impl {
    const JKQMetaData *meta = nullptr;
    JKQDataStore *store = nullptr;
    bool pattern = false;
    QImage device{1, 1, QImage::Format_ARGB32};
    // Shifted by one so that a cell's 1-based format number indexes it directly.
    QVector<FormatMetrics> formats; // 0 = no format
    // Here and in colX the index is the band: 0 header, 1 detail, 2 footer.
    QVector<QVector<CompiledCell>> cells[3];
    // One entry more than there are columns: column c spans x[c] to x[c + 1].
    QVector<double> colX[3]; // column edges
    std::vector<Instance> instances;
    // Per nested group: its source's records by the value of its link field.
    std::map<int, std::unordered_map<quint64, QVector<int>>> linkIndex;
    // The first instance not yet kept on a page. It moves forward only when a row stays, so
    // building can stop after a page and go on later.
    size_t next = 0;
    double pageW = 0, pageH = 0;

    void init(const JKQMetaData &m, JKQDataStore *s, bool pat);
    void compileBand(int band, const JKQBand &b);
    void columns(int band, const JKQGrid &g);
    void planDetail();
    void expand(const std::vector<Group> &groups, int g, const Context &ctx, int parentSource, int parentRecord);
    QString fill(const CompiledCell &c, const Context &ctx, int page) const;
    int recordIn(const Context &ctx, int source) const;
    // Lays one grid row out at y; returns its height. Appends the cells.
    double layoutRow(JKQPage &page, int band, int row, const Context &ctx, double y, bool place) const;
    double bandHeight(int band, const Context &ctx, int pageNo) const;
};

// The order matters: the device needs its resolution before fonts are bound to it, columns reads
// pageW, and planDetail reads the compiled detail cells.
void JKQPageBuilder::Impl::init(const JKQMetaData &m, JKQDataStore *s, bool pat)
{
    meta = &m;
    store = s;
    pattern = pat;
    device.setDotsPerMeterX(kLayoutDpm);
    device.setDotsPerMeterY(kLayoutDpm);
    const QString family = jkq::defaultFontFamily();
    formats.resize(m.formats.size() + 1);
    for (int i = 0; i <= m.formats.size(); ++i) {
        FormatMetrics &f = formats[i];
        f.format = i == 0 ? JKQCellFormat() : m.formats[i - 1];
        f.font = QFont(f.format.fontName.isEmpty() ? family : f.format.fontName);
        f.font.setPointSizeF(f.format.fontSize);
        f.font.setBold(f.format.bold);
        // FormatMetrics::width adds up single characters, which matches the drawn text only while
        // kerning and shaping are off.
        f.font.setKerning(false);
        f.font.setStyleStrategy(QFont::PreferNoShaping);
        // Binding to the device makes point sizes resolve at 254 dpi: 9 points become 9 * 254 / 72
        // = 31.75 units, about 3.2 mm.
        f.font = QFont(f.font, &device);
        f.metrics = QFontMetricsF(f.font, &device);
    }
    pageW = m.pageSetting.pageWidth();
    pageH = m.pageSetting.pageHeight();
    compileBand(0, m.header);
    compileBand(1, m.detail);
    compileBand(2, m.footer);
    planDetail();
}

// Computes the column edges from the left margin. With 1800 units between the margins and widths
// 500, 0, 0, the share is (1800 - 500) / 2 = 650, so a left margin of 150 gives the edges 150,
// 650, 1300 and 1950.
void JKQPageBuilder::Impl::columns(int band, const JKQGrid &g)
{
    const JKQPageSetting &p = meta->pageSetting;
    const double width = pageW - p.leftMargin - p.rightMargin;
    double fixed = 0;
    int free = 0;
    for (int w : g.colWidths) {
        fixed += w;
        free += w <= 0 ? 1 : 0;
    }
    // A sharing column gets at least 100 units (10 mm), even if the fixed widths leave less and
    // the grid then runs past the right margin.
    const double share = free ? qMax(100.0, (width - fixed) / free) : 0;
    QVector<double> &x = colX[band];
    x.clear();
    x.append(p.leftMargin);
    for (int w : g.colWidths)
        x.append(x.last() + (w > 0 ? w : share));
}

// Splits each cell's text at its bindings, so that names are looked up once here and not for each
// record.
void JKQPageBuilder::Impl::compileBand(int band, const JKQBand &b)
{
    static const QRegularExpression binding(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    columns(band, b.grid);
    auto &out = cells[band];
    out.clear();
    // A hidden band keeps no compiled rows, so every later loop over it does nothing and its
    // height is 0.
    if (b.displayType == 0)
        return;
    out.resize(b.grid.rowCount());
    for (int r = 0; r < b.grid.rowCount(); ++r) {
        out[r].resize(b.grid.colCount());
        for (int c = 0; c < b.grid.colCount(); ++c) {
            const QString &text = b.grid.cell(r, c).text;
            CompiledCell &cc = out[r][c];
            cc.literal = text;
            // In pattern mode the bindings stay unresolved and print as they are written in the
            // template.
            if (pattern || !text.contains(QLatin1Char('[')))
                continue;
            int at = 0;
            auto it = binding.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                const QString ref = m.captured(1).trimmed();
                Segment seg;
                if (ref.compare(QLatin1String("#Page"), Qt::CaseInsensitive) == 0) {
                    seg.kind = Segment::Page;
                } else {
                    // Only the first dot separates: "[a.b.c]" means field "b.c" of source "a". A
                    // reference without a dot, or starting with one, is no field.
                    const int dot = ref.indexOf(QLatin1Char('.'));
                    const int source = dot > 0 ? store->indexOf(ref.left(dot).trimmed()) : -1;
                    const int field = source >= 0 ? store->source(source)->fieldIndex(ref.mid(dot + 1).trimmed()) : -1;
                    // `at` is not moved here, so the skipped text goes into the next literal: "No.
                    // [x] p. [#Page]" becomes the literal "No. [x] p. " and a Page segment.
                    if (field < 0)
                        continue; // not a binding: stays as written
                    seg.kind = Segment::Field;
                    seg.source = source;
                    seg.field = field;
                }
                if (m.capturedStart() > at)
                    cc.segments.append({Segment::Literal, text.mid(at, m.capturedStart() - at), -1, -1});
                cc.segments.append(seg);
                at = m.capturedEnd();
            }
            if (cc.segments.isEmpty())
                continue;
            if (at < text.size())
                cc.segments.append({Segment::Literal, text.mid(at), -1, -1});
            cc.plain = false;
        }
    }
}

// Sorts the detail rows into single rows and nested groups, then expands them into instances in
// print order.
void JKQPageBuilder::Impl::planDetail()
{
    instances.clear();
    const auto &rows = cells[1];
    if (pattern) {
        for (int r = 0; r < rows.size(); ++r)
            instances.push_back({r, {}});
        return;
    }
    // The source a row repeats over: the first one it binds.
    auto rowSource = [&](int r) {
        for (const CompiledCell &c : rows[r])
            for (const Segment &s : c.segments)
                if (s.kind == Segment::Field)
                    return s.source;
        return -1;
    };
    // Finds the field of source that names master as its master source, or -1 if the two are not
    // linked.
    auto linkTo = [&](int source, int master) {
        JKQDataSource *src = store->source(source);
        const QString masterName = store->sourceName(master);
        for (int f = 0; f < src->fieldCount(); ++f)
            if (!src->masterOf(f).isEmpty() && src->masterOf(f).compare(masterName, Qt::CaseInsensitive) == 0)
                return f;
        return -1;
    };
    std::vector<Group> groups;
    QVector<Item> items;
    // A chain from the outermost group to the innermost; each group in it is a child of the one
    // before.
    QVector<int> open; // the groups a following group may nest in
    for (int r = 0; r < rows.size(); ++r) {
        const int source = rowSource(r);
        // A row without a field prints once and ends the nesting: a group after it starts at the
        // top level.
        if (source < 0) {
            items.append({r, -1});
            open.clear();
            continue;
        }
        // Only the innermost open group takes further rows. A row of an outer source that follows
        // nested rows starts a new group.
        if (!open.isEmpty() && groups[size_t(open.last())].source == source) {
            groups[size_t(open.last())].rows.append(r);
            continue;
        }
        Group g;
        g.source = source;
        g.rows.append(r);
        // Climbs outwards until a group is found that this source links to. With orders and lines
        // open, notes that link to orders drop lines and become a second child of orders. If
        // nothing matches, open ends up empty and link is -1.
        while (!open.isEmpty() && (g.link = linkTo(source, groups[size_t(open.last())].source)) < 0)
            open.removeLast();
        const int index = int(groups.size());
        groups.push_back(g);
        if (open.isEmpty())
            items.append({r, index});
        else
            groups[size_t(open.last())].children.append(index);
        open.append(index);
    }
    for (const Item &it : items) {
        if (it.group >= 0)
            expand(groups, it.group, {}, -1, -1);
        else
            instances.push_back({it.row, {}});
    }
}

// Depth first: for each record come the group's own rows, then all rows of its children for that
// record. An order with two lines gives order, line, line, and then the next order.
void JKQPageBuilder::Impl::expand(const std::vector<Group> &groups, int gi, const Context &ctx, int parentSource,
                                  int parentRecord)
{
    const Group &g = groups[size_t(gi)];
    JKQDataSource *src = store->source(g.source);
    QVector<int> records;
    if (g.link >= 0 && parentSource >= 0) {
        JKQDataSource *master = store->source(parentSource);
        const int key = master->keyField();
        const quint64 masterKey = key >= 0 ? master->number(parentRecord, key) : 0;
        // The index is built on the group's first use and kept for later parent records, which
        // saves a scan of the whole source for each of them. Records are added in ascending order,
        // so children print in the source's order.
        auto found = linkIndex.find(gi);
        if (found == linkIndex.end()) {
            found = linkIndex.emplace(gi, std::unordered_map<quint64, QVector<int>>()).first;
            for (int i = 0; i < src->recordCount(); ++i)
                found->second[src->number(i, g.link)].append(i);
        }
        const auto hit = found->second.find(masterKey);
        // Without a hit records stays empty, and neither this group nor its children print
        // anything for this parent.
        if (hit != found->second.end())
            records = hit->second;
    } else {
        records.reserve(src->recordCount());
        for (int i = 0; i < src->recordCount(); ++i)
            records.append(i);
    }
    for (int rec : records) {
        // A copy for each record, so that siblings do not see each other's records.
        Context here = ctx;
        here.append({g.source, rec});
        for (int row : g.rows)
            instances.push_back({row, here});
        for (int child : g.children)
            expand(groups, child, here, g.source, rec);
    }
}

int JKQPageBuilder::Impl::recordIn(const Context &ctx, int source) const
{
    // Searched from the innermost end, so the nearest record wins if a source occurs twice in the
    // chain.
    for (int i = ctx.size() - 1; i >= 0; --i)
        if (ctx[i].first == source)
            return ctx[i].second;
    return 0; // the current record of a source out of scope: its first
}

QString JKQPageBuilder::Impl::fill(const CompiledCell &c, const Context &ctx, int page) const
{
    if (c.plain)
        return c.literal;
    QString out;
    for (const Segment &s : c.segments) {
        switch (s.kind) {
        case Segment::Literal:
            out += s.text;
            break;
        case Segment::Page:
            out += QString::number(page);
            break;
        case Segment::Field: {
            JKQDataSource *src = store->source(s.source);
            const int rec = recordIn(ctx, s.source);
            // recordIn answers 0 even for a source without records; this check then leaves the
            // field empty.
            if (rec < src->recordCount())
                out += src->text(rec, s.field);
            break;
        }
        }
    }
    return out;
}

// Works in two passes, because the row's height is known only after the text of all its cells is
// broken into lines. Between the passes each line's pos.x holds its width, not a position. With
// place false the page gets its cells back as they were and only the height is used.
double JKQPageBuilder::Impl::layoutRow(JKQPage &page, int band, int row, const Context &ctx, double y, bool place) const
{
    const JKQGrid &g = band == 0 ? meta->header.grid : band == 1 ? meta->detail.grid : meta->footer.grid;
    const auto &compiled = cells[band][row];
    const QVector<double> &x = colX[band];
    double height = g.rowHeights[row];
    const int first = page.cells.size();
    for (int c = 0; c < compiled.size(); ++c) {
        const JKQCell &cell = g.cell(row, c);
        // Format numbers out of range fall back to entry 0, the default format.
        const int fi = cell.format >= 1 && cell.format < formats.size() ? cell.format : 0;
        const FormatMetrics &fm = formats[fi];
        JKQPageCell pc;
        pc.rect = QRectF(x[c], y, x[c + 1] - x[c], 0);
        pc.format = fi;
        pc.band = band;
        pc.gridRow = row;
        pc.gridCol = c;
        pc.text = fill(compiled[c], ctx, page.number);
        const double avail = qMax(1.0, pc.rect.width() - 2 * kPad);
        const double lineH = fm.metrics.height();
        if (!pc.text.isEmpty()) {
            // Text with line breaks gets a width just over the limit, which sends it through
            // QTextLayout below without measuring it first.
            const double width = pc.text.contains(QLatin1Char('\n')) ? avail + 1 : fm.width(pc.text);
            if (width > avail && (fm.format.wordWrap || pc.text.contains(QLatin1Char('\n')))) {
                QString t = pc.text;
                // QTextLayout breaks lines at the Unicode line separator, not at a newline
                // character.
                t.replace(QLatin1Char('\n'), QChar::LineSeparator);
                QTextLayout layout(t, fm.font, const_cast<QImage *>(&device));
                QTextOption opt;
                opt.setWrapMode(fm.format.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
                layout.setTextOption(opt);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // The width must be set before the line's text range is read, since it decides
                    // where the line ends.
                    line.setLineWidth(avail);
                    QString part = t.mid(line.textStart(), line.textLength());
                    while (part.endsWith(QChar::LineSeparator) || part.endsWith(QLatin1Char(' ')))
                        part.chop(1);
                    pc.lines.append({part, QPointF(line.naturalTextWidth(), 0)});
                }
                layout.endLayout();
            } else {
                // Without word wrap a long text stays on one line, even if it is wider than the
                // cell.
                pc.lines.append({pc.text, QPointF(width, 0)});
            }
        }
        // The tallest cell sets the height of the row. With a least height of 60 and two lines of
        // 40, the row grows to 2 * 40 + 16 = 96.
        height = qMax(height, pc.lines.size() * lineH + 2 * kPad);
        page.cells.append(pc);
    }
    // Placing the lines now that the row's height is known.
    for (int i = first; i < page.cells.size(); ++i) {
        JKQPageCell &pc = page.cells[i];
        pc.rect.setHeight(height);
        const FormatMetrics &fm = formats[pc.format];
        const double lineH = fm.metrics.height();
        const double block = pc.lines.size() * lineH;
        double top = pc.rect.top() + kPad;
        if (fm.format.vertAlign == 2 || fm.format.vertAlign == 0)
            top = pc.rect.top() + (height - block) / 2;
        else if (fm.format.vertAlign == 3)
            top = pc.rect.bottom() - kPad - block;
        for (int k = 0; k < pc.lines.size(); ++k) {
            JKQPageLine &line = pc.lines[k];
            const double w = line.pos.x();
            double left = pc.rect.left() + kPad;
            if (fm.format.horzAlign == 2)
                left = pc.rect.right() - kPad - w;
            else if (fm.format.horzAlign == 3)
                left = pc.rect.left() + (pc.rect.width() - w) / 2;
            line.pos = QPointF(left, top + k * lineH + fm.metrics.ascent());
        }
    }
    if (!place)
        page.cells.resize(first);
    else
        page.rowStarts.append(first);
    return height;
}

// Measures a band on a scratch page. The page number is passed in because it can be part of the
// text and so affect wrapping.
double JKQPageBuilder::Impl::bandHeight(int band, const Context &ctx, int pageNo) const
{
    JKQPage scratch;
    scratch.number = pageNo;
    double h = 0;
    for (int r = 0; r < cells[band].size(); ++r)
        h += layoutRow(scratch, band, r, ctx, 0, false);
    return h;
}

JKQPageBuilder::JKQPageBuilder(std::shared_ptr<const JKQMetaData> metaData, std::shared_ptr<JKQDataStore> store,
                               bool pattern, QObject *parent)
    : QObject(parent), m_meta(std::move(metaData)), m_store(store ? std::move(store) : std::make_shared<JKQDataStore>()),
      d(std::make_unique<Impl>())
{
    // A timer, not a posted call: other timers and input get their turn
    // between two steps.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &JKQPageBuilder::step);
    // Without a template the empty report is used, so the code below can rely on m_meta being set.
    if (!m_meta)
        m_meta = std::make_shared<JKQMetaData>(JKQMetaData::emptyReport());
    d->init(*m_meta, m_store.get(), pattern);
}

JKQPageBuilder::~JKQPageBuilder() = default;

// Pages already built are kept. Clearing the flag does not start the timer again.
void JKQPageBuilder::setCanceled(bool canceled)
{
    m_canceled = canceled;
    if (canceled)
        m_timer.stop();
}

void JKQPageBuilder::start()
{
    if (m_running || m_finished)
        return;
    m_running = true;
    m_timer.start();
}

// Builds for one time budget and then rearms the single-shot timer. pageAdded is emitted at most
// once per step, with the total count, even if several pages were added.
void JKQPageBuilder::step()
{
    if (m_canceled || m_finished)
        return;
    const int before = pageCount();
    const bool done = buildSome(m_budget);
    if (pageCount() != before)
        emit pageAdded(pageCount());
    if (done) {
        m_finished = true;
        // Checked again because a slot connected to pageAdded may have canceled in the meantime.
        emit finished();
    } else if (!m_canceled) {
        m_timer.start();
    }
}

// Continues from the pages already built and blocks until the end. A timer step still pending
// afterwards returns at once, because m_finished is set.
void JKQPageBuilder::buildAll()
{
    if (m_finished || m_canceled)
        return;
    const int before = pageCount();
    buildSome(-1);
    m_finished = true;
    if (pageCount() != before)
        emit pageAdded(pageCount());
    emit finished();
}

// Returns true once all instances are placed. The time is checked only between whole pages, so
// each call that has work left builds at least one page, however small the budget; a negative
// budget means no limit.
bool JKQPageBuilder::buildSome(int budgetMs)
{
    Impl &x = *d;
    QElapsedTimer clock;
    clock.start();
    const JKQPageSetting &p = m_meta->pageSetting;
    do {
        // The test for existing pages lets a report without detail rows still get one page with
        // its header and footer.
        if (x.next >= x.instances.size() && !m_pages.empty())
            return true;
        JKQPage page;
        page.number = int(m_pages.size()) + 1;
        page.width = x.pageW;
        page.height = x.pageH;
        // Header and footer show the records of the first detail row on the page, taken before
        // next moves on.
        const Context ctx = x.next < x.instances.size() ? x.instances[x.next].ctx : Context();
        double y = p.topMargin;
        for (int r = 0; r < x.cells[0].size(); ++r)
            y += x.layoutRow(page, 0, r, ctx, y, true);
        // Measured before the detail rows are placed, since they may only fill the space above the
        // footer.
        const double footerH = x.bandHeight(2, ctx, page.number);
        const double bottom = x.pageH - p.bottomMargin - footerH;
        bool placed = false;
        while (x.next < x.instances.size()) {
            const Instance &in = x.instances[x.next];
            const int mark = page.cells.size();
            const double h = x.layoutRow(page, 1, in.row, in.ctx, y, true);
            // A row that passes the bottom edge is taken back and laid out again on the next page:
            // with bottom at 2718, a row of 60 at 2700 would end at 2760. The first row of a page
            // stays even if it is too tall; otherwise next would not advance and pages would be
            // added without end. The small tolerance absorbs rounding in the summed heights.
            if (y + h > bottom + 1e-6 && placed) {
                page.cells.resize(mark); // to the next page
                // Undoes the entry layoutRow has just added, so that rowStarts and cells stay in
                // step.
                page.rowStarts.removeLast();
                break;
            }
            y += h;
            placed = true;
            ++x.next;
        }
        // The footer starts at this fixed edge, not below the last detail row, so it ends at the
        // bottom margin on a short page too.
        double fy = bottom;
        for (int r = 0; r < x.cells[2].size(); ++r)
            fy += x.layoutRow(page, 2, r, ctx, fy, true);
        page.rowStarts.append(page.cells.size());
        m_pages.push_back(std::move(page));
        if (m_canceled)
            return false;
    } while (budgetMs < 0 || clock.elapsed() < budgetMs);
    return x.next >= x.instances.size();
}
