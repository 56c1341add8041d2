/*
 * Builds the rows a tracking label can show and keeps the ordered list of those that are printed.
 * fill creates rows from the detail lines and an optional element, then picks lines from the
 * defaults and from the names stored by the last run. Afterwards setPrinted and the move methods
 * change the order, and storeLineNames saves the names for the next fill. The order list holds row
 * ids, while the texts sit in a hash under the same ids, so both must change together.
 */
#include "TrackLabelContent.h"

#include <algorithm>

// Shared by all label contents in the program and kept just in memory: storeLineNames writes it
// and fill reads it.
QVector<QString> g_lastPrintPropertyNames;

QString TrackLabelContent::scanLink(const QString &serviceUrl, const QString &projectId, const QString &detailKey)
{
    QString base = serviceUrl;
    // The slash on both ends of the API path goes too, so the appended part brings its own. A
    // service URL without this path is used whole.
    base.remove(QStringLiteral("/api/mirel-collaboration-service/v4/"));
    return base + QStringLiteral("/mirel/mirel-app/freePermission/#/TrackScan?p=GJ;") + projectId + QLatin1Char(';') +
           detailKey;
}

void TrackLabelContent::clear()
{
    m_rows.clear();
    m_order.clear();
    m_labels.clear();
    m_found.clear();
    m_nextId = 1;
}

// Ids start at 1, which leaves 0 free to mean a top row here and a group not yet created in fill.
int TrackLabelContent::addRow(int parentId, const QString &name, int type, bool isPrint, const QString &value)
{
    Row r;
    r.id = m_nextId++;
    r.parentId = parentId;
    r.name = name;
    r.type = type;
    r.isPrint = isPrint;
    r.value = value;
    m_rows.append(r);
    return r.id;
}

TrackLabelContent::Row *TrackLabelContent::rowById(int id)
{
    for (Row &r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

const TrackLabelContent::Row *TrackLabelContent::row(int id) const
{
    for (const Row &r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

void TrackLabelContent::fill(const QVector<QPair<QString, QString>> &lines, const Element *element,
                             bool useLastSelection)
{
    clear();
    const QStringList shownByDefault = {QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("楼层"),
                                        QStringLiteral("位置")};
    QHash<QString, int> defaults;
    // Among rows of equal name the first one is remembered, and only if the last run printed that
    // name.
    const auto remember = [this](const QString &name, int id) {
        if (g_lastPrintPropertyNames.contains(name) && !m_found.contains(name))
            m_found.insert(name, id);
    };
    if (!lines.isEmpty()) {
        const int top = addRow(0, QStringLiteral("明细数据"), 1, false, QString());
        for (const auto &line : lines) {
            const bool shown = shownByDefault.contains(line.first);
            const int id = addRow(top, line.first, 2, shown, line.second);
            if (shown)
                defaults.insert(line.first, id); // a later row of the same name counts
            remember(line.first, id);
        }
    }
    if (element) {
        const int id = addRow(0, QStringLiteral("专业"), 2, true,
                              element->specialtyName + QLatin1Char('-') + element->elementTypeName);
        defaults.insert(QStringLiteral("专业"), id);
        remember(QStringLiteral("专业"), id);
        QList<ElementProperty> entries;
        for (const ElementProperty &p : element->properties) {
            // Properties that hold a QR code or are not visible get no row at all, so they cannot
            // be chosen for the label.
            if (p.key == QLatin1String("QRCode") || p.key == QLatin1String("二维码") || !p.visible)
                continue;
            ElementProperty e = p;
            e.displayName = p.displayName.trimmed();
            e.groupName = p.groupName.trimmed();
            // Numeric text is cut to five significant digits: 12.345678 becomes 12.346, and
            // 1234567 becomes 1.2346e+06. Text that does not parse as a number stays as it is.
            if (p.valueType == 2 && !p.value.isEmpty()) {
                bool ok = false;
                const double v = p.value.toDouble(&ok);
                if (ok)
                    e.value = QString::number(v, 'g', 5);
            }
            entries.append(e);
        }
        // The sort is stable, so properties with the same order number keep the sequence in which
        // the element listed them.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ElementProperty &a, const ElementProperty &b) { return a.order < b.order; });
        QHash<QString, int> groups;
        for (const ElementProperty &e : entries) {
            if (e.displayName.isEmpty())
                continue;
            int parent = 0;
            if (!e.groupName.isEmpty()) {
                parent = groups.value(e.groupName);
                // A group row is added when its first property turns up, so groups appear in the
                // order of their first member and none is empty.
                if (!parent) {
                    parent = addRow(0, e.groupName, 1, false, QString());
                    groups.insert(e.groupName, parent);
                }
            }
            remember(e.displayName, addRow(parent, e.displayName, 2, false, e.value));
        }
    }
    const auto addLine = [this](int id) {
        const Row *r = row(id);
        m_labels.insert(id, {r->name, r->value});
        m_order.append(id);
    };
    // Without useLastSelection the defaults come first, in this fixed order, and the names of the
    // last run follow. With it, only the names of the last run are used.
    if (!useLastSelection) {
        for (const QString &name : {QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("专业"),
                                    QStringLiteral("楼层"), QStringLiteral("位置")})
            if (defaults.contains(name))
                addLine(defaults.value(name));
    }
    for (const QString &name : g_lastPrintPropertyNames)
        if (m_found.contains(name) && !m_order.contains(m_found.value(name)))
            addLine(m_found.value(name));
    // "选择" shows exactly the rows that have a line.
    for (Row &r : m_rows)
        r.isPrint = m_order.contains(r.id);
}

QList<QPair<QString, QString>> TrackLabelContent::labelLines() const
{
    QList<QPair<QString, QString>> out;
    for (int id : m_order)
        out.append(m_labels.value(id));
    return out;
}

// Unknown ids and group rows are ignored. The line is removed before it is added again, so
// switching on a row that is already printed moves it to the end instead of doubling it.
void TrackLabelContent::setPrinted(int rowId, bool on)
{
    Row *r = rowById(rowId);
    if (!r || r->type != 2)
        return;
    r->isPrint = on;
    m_order.removeAll(rowId);
    m_labels.remove(rowId);
    if (on) {
        m_labels.insert(rowId, {r->name, r->value});
        m_order.append(rowId);
    }
}

bool TrackLabelContent::canMoveUp(int rowId) const
{
    return m_order.size() > 1 && m_order.indexOf(rowId) > 0;
}

bool TrackLabelContent::canMoveDown(int rowId) const
{
    const int i = m_order.indexOf(rowId);
    return m_order.size() > 1 && i >= 0 && i < m_order.size() - 1;
}

// Does no range check: the callers test canMoveUp or canMoveDown first, which also rules out a row
// without a line. The texts need no change, as they are stored by row id.
bool TrackLabelContent::swapWith(int rowId, int step)
{
    const int i = m_order.indexOf(rowId);
    m_order.swapItemsAt(i, i + step);
    return true;
}

bool TrackLabelContent::moveUp(int rowId)
{
    return canMoveUp(rowId) && swapWith(rowId, -1);
}

bool TrackLabelContent::moveDown(int rowId)
{
    return canMoveDown(rowId) && swapWith(rowId, 1);
}

// The old names are replaced even when the label has no lines; the next fill then has no last
// selection to restore.
void TrackLabelContent::storeLineNames() const
{
    g_lastPrintPropertyNames.clear();
    for (int id : m_order)
        g_lastPrintPropertyNames.append(m_labels.value(id).first);
}
