/*
 * Builds a grid layout in memory, either step by step through the resizing methods or from an XML
 * document. loadFromFile() only fetches the bytes; loadFromXml() reads the frame attributes, fixes
 * the column count, then fills columns, title rows and table settings in that order, since the
 * later parts take their width from the count. The small attribute readers supply a fallback for
 * what is absent and throw a KRVException naming the layout for a number they cannot read. A throw
 * discards the half-built layout, so a caller gets a complete one or none.
 */
#include "QVTGridSetting.h"

#include "KRVException.h"

#include <QDomDocument>
#include <QFile>

namespace qvtgrid {

// Takes the lowest byte as red, the next as green and the third as blue: 15266047 is 0xE8F0FF and
// gives red 255, green 240, blue 232. Values outside 0 to 0xFFFFFF, such as -16777211, give an
// invalid QColor, the same result as an absent colour attribute.
QColor layoutColor(qint64 value)
{
    if (value < 0 || value > 0xFFFFFF)
        return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Blank or unrecognised text, "yes" for example, yields the fallback and is no error.
bool parseBool(const QString &text, bool fallback)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    return fallback;
}

} // namespace qvtgrid

// Shrinking destroys columns from the end, so pointers from colSettings() to those columns become
// invalid. A negative count is taken as 0.
void QVTGridSetting::setColCount(int n)
{
    n = n < 0 ? 0 : n;
    while (colCount() > n)
        m_cols.pop_back();
    while (colCount() < n)
        m_cols.push_back(std::make_unique<KRVColSetting>());
    for (auto &r : m_titles)
        r->setCellCount(n);
    // Table settings are widened here but not cut: going from 5 columns to 3 leaves their 5 field
    // settings in place.
    for (auto &t : m_tables)
        if (t->fieldSettingCount() < n)
            t->setFieldSettingCount(n);
}

// The first match wins when identities repeat, and an empty argument finds the first column whose
// identity is empty.
int QVTGridSetting::columnOfIdentity(const QString &identity) const
{
    for (int i = 0; i < colCount(); ++i)
        if (m_cols[size_t(i)]->identity().compare(identity, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void QVTGridSetting::setTitleRowCount(int n)
{
    n = n < 0 ? 0 : n;
    while (titleRowCount() > n)
        m_titles.pop_back();
    while (titleRowCount() < n) {
        m_titles.push_back(std::make_unique<KRVTitleRow>());
        // A new row gets one cell per present column; later changes of the count reach it through
        // setColCount().
        m_titles.back()->setCellCount(colCount());
    }
}

void QVTGridSetting::setTableSettingCount(int n)
{
    n = n < 0 ? 0 : n;
    while (tableSettingCount() > n)
        m_tables.pop_back();
    while (tableSettingCount() < n)
        addTableSetting();
}

// The layout keeps ownership. The returned pointer stays valid while more settings are added,
// because the vector moves the unique_ptrs and not the objects, and ends when
// setTableSettingCount() drops that setting.
KRVTableSetting *QVTGridSetting::addTableSetting()
{
    m_tables.push_back(std::make_unique<KRVTableSetting>());
    m_tables.back()->setFieldSettingCount(colCount());
    return m_tables.back().get();
}

// ------------------------------------------------------------------ reading

namespace {

// The noreturn mark lets ruleTypeOf() end in this call without a return value.
[[noreturn]] void layoutError(const QString &name, const QString &what)
{
    throw KRVException(QStringLiteral("Grid layout '%1': %2").arg(name, what), KRVException::File);
}

// Absent and blank attributes give the fallback. Other text must be a whole decimal number that
// fits an int, or the load stops with the element's line.
int intAttr(const QDomElement &e, const char *attr, int fallback, const QString &name)
{
    const QString v = e.attribute(QLatin1String(attr)).trimmed();
    if (v.isEmpty())
        return fallback;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        layoutError(name, QStringLiteral("%1 of <%2> is not a number: '%3' (line %4)")
                              .arg(QLatin1String(attr), e.tagName(), v)
                              .arg(e.lineNumber()));
    return n;
}

bool boolAttr(const QDomElement &e, const char *attr, bool fallback)
{
    return qvtgrid::parseBool(e.attribute(QLatin1String(attr)), fallback);
}

QColor colorAttr(const QDomElement &e, const char *attr, const QString &name)
{
    const QString v = e.attribute(QLatin1String(attr)).trimmed();
    if (v.isEmpty())
        return QColor();
    bool ok = false;
    // Parsed as 64 bits so that a number too large for an int still reads as a number;
    // layoutColor() then turns it into an invalid colour instead of the load failing.
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        layoutError(name, QStringLiteral("%1 of <%2> is not a colour: '%3' (line %4)")
                              .arg(QLatin1String(attr), e.tagName(), v)
                              .arg(e.lineNumber()));
    return qvtgrid::layoutColor(n);
}

QString textAttr(const QDomElement &e, const char *attr)
{
    return e.attribute(QLatin1String(attr));
}

// Elements named tag below parent, at any depth (wrappers are optional).
QList<QDomElement> elements(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> out;
    const QDomNodeList list = parent.elementsByTagName(tag);
    for (int i = 0; i < list.count(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// Tries the names first, without case, then a plain number, which is passed on unchanged; anything
// else stops the load. Blank text means grtEditStyle.
int ruleTypeOf(const QString &text, const QString &name, int line)
{
    static const struct {
        const char *name;
        int type;
    } types[] = {{"grtEditStyle", grtEditStyle}, {"grtBackColor", grtBackColor}, {"grtMerge", grtMerge},
                 {"grtHide", grtHide},           {"grtFontColor", grtFontColor}, {"grtReadOnly", grtReadOnly},
                 {"grtReadonly", grtReadOnly},   {"grtEditForm", grtEditForm}, {"grtAlignment", grtAlignment}};
    const QString t = text.trimmed();
    if (t.isEmpty())
        return grtEditStyle;
    for (const auto &k : types)
        if (t.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.type;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    layoutError(name, QStringLiteral("unknown RuleType '%1' (line %2)").arg(t).arg(line));
}

int wrapTypeOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("cstSuitColWidth"), Qt::CaseInsensitive) == 0)
        return cstSuitColWidth;
    if (t.compare(QLatin1String("cstFitColWidth"), Qt::CaseInsensitive) == 0)
        return cstFitColWidth;
    if (t.compare(QLatin1String("cstSuitRowHeight"), Qt::CaseInsensitive) == 0)
        return cstSuitRowHeight;
    // Other text is taken as a number, and text that is not one, "cstNone" included, becomes 0. A
    // misspelt wrap type therefore raises no error, unlike a misspelt rule type.
    return t.toInt();
}

void readFieldSetting(const QDomElement &e, KRVFieldSetting *fs, const QString &name)
{
    fs->setDisplayExpr(textAttr(e, "DisplayExpr"));
    fs->setEditFieldName(textAttr(e, "EditFieldName").trimmed());
    fs->setExtraData(textAttr(e, "ExtraData"));
    fs->setEditStyle(intAttr(e, "EditStyle", -1, name));
    fs->setReadOnly(boolAttr(e, "ReadOnly", false));
    fs->setEditTextIsDisplayText(boolAttr(e, "EditTextIsDisplayText", false));
    // A cell format is created only when at least one of these attributes is present, even if
    // blank. The remaining ones then get -1 for alignment, 0 for style and an invalid colour.
    const bool hasFormat = e.hasAttribute(QStringLiteral("HorzAlignment")) || e.hasAttribute(QStringLiteral("FontStyle"))
                           || e.hasAttribute(QStringLiteral("FontColor")) || e.hasAttribute(QStringLiteral("BackColor"));
    if (hasFormat) {
        auto *f = new KRVCellFormat;
        f->setHorzAlignment(intAttr(e, "HorzAlignment", -1, name));
        f->setFontStyle(intAttr(e, "FontStyle", 0, name));
        f->setFontColor(colorAttr(e, "FontColor", name));
        f->setBackColor(colorAttr(e, "BackColor", name));
        fs->setCellFormat(f);
    }
}

void readTableSetting(const QDomElement &e, KRVTableSetting *ts, int columns, const QString &name)
{
    ts->setRefTableName(textAttr(e, "RefTableName").trimmed());
    // Set only when the attribute exists, so a table setting without one keeps its own initial
    // database name.
    if (e.hasAttribute(QStringLiteral("RefDatabaseName")))
        ts->setRefDatabaseName(textAttr(e, "RefDatabaseName").trimmed());
    ts->setPrimaryKeyFieldName(textAttr(e, "PrimaryKeyFieldName").trimmed());
    ts->setParentKeyFieldName(textAttr(e, "ParentKeyFieldName").trimmed());
    ts->setSelfFieldName(textAttr(e, "SelfFieldName").trimmed());
    ts->setMasterFieldName(textAttr(e, "MasterFieldName").trimmed());
    ts->setIsTree(boolAttr(e, "IsTree", false));
    ts->setIsTreeWithMasterView(boolAttr(e, "IsTreeWithMasterView", false));
    ts->setDefRowHeight(intAttr(e, "DefRowHeight", 20, name));
    ts->setBackColor(colorAttr(e, "BackColor", name));

    const QList<QDomElement> fields = elements(e, QStringLiteral("FieldSetting"));
    // Makes room for every element read below. With 4 columns, 2 elements leave the last two
    // settings at their initial state, while 6 elements give a count of 6, which loadFromXml()
    // then rejects.
    ts->setFieldSettingCount(qMax(columns, fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        readFieldSetting(fields[i], ts->fieldSettings(i), name);

    // Rules are added in document order. Their conditions are stored as plain text here, so a
    // mistake in one does not stop the load.
    for (const QDomElement &r : elements(e, QStringLiteral("GridRule"))) {
        auto *rule = new KRVGridRule(ruleTypeOf(textAttr(r, "RuleType"), name, r.lineNumber()));
        rule->setName(textAttr(r, "Name"));
        rule->setEnabled(boolAttr(r, "Enabled", true));
        rule->setFieldCondition(textAttr(r, "FieldCondition"));
        rule->setRecordCondition(textAttr(r, "RecordCondition"));
        rule->setEditStyle(intAttr(r, "EditStyle", esNone, name));
        rule->setColor(colorAttr(r, "Color", name));
        rule->setMergeExpr(textAttr(r, "MergeExpr").trimmed());
        rule->setHorzAlignment(intAttr(r, "HorzAlignment", -1, name));
        ts->addRule(rule);
    }

    for (const QDomElement &r : elements(e, QStringLiteral("TotalRow"))) {
        KRVTotalRow row;
        row.rowHeight = intAttr(r, "RowHeight", 18, name);
        // Cells name their column themselves, so a row lists just the ones it needs; a cell
        // without Column goes to column 0.
        for (const QDomElement &c : elements(r, QStringLiteral("TotalCell"))) {
            KRVTotalCell cell;
            cell.column = intAttr(c, "Column", 0, name);
            cell.expr = textAttr(c, "Expr");
            cell.horzAlignment = intAttr(c, "HorzAlignment", -1, name);
            cell.fontStyle = intAttr(c, "FontStyle", 0, name);
            row.cells.push_back(cell);
        }
        // The row is copied in, so its cells have to be complete by now.
        ts->totalRows().push_back(row);
    }
}

} // namespace

std::unique_ptr<QVTGridSetting> QVTGridSetting::loadFromFile(const QString &path)
{
    QFile f(path);
    // Tested before exists() so that an empty path gets its own message instead of "file not
    // found".
    if (path.isEmpty())
        layoutError(path, QStringLiteral("no file name given"));
    if (!f.exists())
        layoutError(path, QStringLiteral("file not found"));
    if (!f.open(QIODevice::ReadOnly))
        layoutError(path, QStringLiteral("cannot be read: %1").arg(f.errorString()));
    return loadFromXml(f.readAll(), path);
}

// The name is stored as the layout's name and also appears in each error message; it is not opened
// as a file here.
std::unique_ptr<QVTGridSetting> QVTGridSetting::loadFromXml(const QByteArray &xml, const QString &name)
{
    QDomDocument doc;
    QString msg;
    int line = 0, col = 0;
    if (!doc.setContent(xml, &msg, &line, &col))
        layoutError(name, QStringLiteral("not well-formed XML: %1 (line %2, column %3)").arg(msg).arg(line).arg(col));
    const QDomElement root = doc.documentElement();
    // The tag comparison is case-sensitive, so <gridsetting> is refused.
    if (root.tagName() != QLatin1String("GridSetting"))
        layoutError(name, QStringLiteral("root element is <%1>, not <GridSetting>").arg(root.tagName()));

    auto g = std::make_unique<QVTGridSetting>();
    g->setName(name);
    // Without the attribute the member's initial version stays; InvalidValueLabel below works the
    // same way.
    if (root.hasAttribute(QStringLiteral("Version")))
        g->setVersion(textAttr(root, "Version"));
    // The fallbacks from here on equal the member initialisers in the header, so a bare
    // <GridSetting/> has the same frame settings as a layout made in code. Change both together.
    g->setFixedCols(intAttr(root, "FixedCols", 0, name));
    g->setMargins(intAttr(root, "LeftMargin", 2, name), intAttr(root, "TopMargin", 2, name),
                  intAttr(root, "RightMargin", 2, name), intAttr(root, "BottomMargin", 2, name));
    if (root.hasAttribute(QStringLiteral("InvalidValueLabel")))
        g->setInvalidValueLabel(textAttr(root, "InvalidValueLabel"));
    g->setGridLineWidth(intAttr(root, "GridLineWidth", 1, name));
    g->setGridColor(colorAttr(root, "GridColor", name));
    g->setEditing(boolAttr(root, "Editing", true));
    g->setColMoving(boolAttr(root, "ColMoving", false));
    g->setReturnKeyAsTab(boolAttr(root, "ReturnKeyAsTab", false));
    g->setShowAsTree(boolAttr(root, "ShowAsTree", true));
    g->setAllowCopyPaste(boolAttr(root, "AllowCopyPaste", true));
    g->setAllowSort(boolAttr(root, "AllowSort", false));
    g->setCellFilling(boolAttr(root, "CellFilling", false));

    const QList<QDomElement> cols = elements(root, QStringLiteral("ColSetting"));
    const QList<QDomElement> rows = elements(root, QStringLiteral("TitleRow"));
    const QList<QDomElement> tables = elements(root, QStringLiteral("TableSetting"));
    int columns = cols.size();
    // Without ColSetting elements the widest title row or table setting decides: title rows of 3
    // and 5 cells and a table with 4 fields give 5 columns. Cells are counted row by row because
    // elements() searches at any depth and would add up all rows if asked at the root.
    if (columns == 0) {
        for (const QDomElement &r : rows)
            columns = qMax(columns, elements(r, QStringLiteral("TitleCell")).size());
        for (const QDomElement &t : tables)
            columns = qMax(columns, elements(t, QStringLiteral("FieldSetting")).size());
    }
    // Has to come before the title rows and table settings are created, since both are sized from
    // colCount().
    g->setColCount(columns);
    for (int i = 0; i < cols.size(); ++i) {
        KRVColSetting *c = g->colSettings(i);
        c->setDisplayWidth(intAttr(cols[i], "DisplayWidth", 80, name));
        c->setAutoWrapType(wrapTypeOf(textAttr(cols[i], "AutoWrapType")));
        c->setIdentity(textAttr(cols[i], "Identity").trimmed());
        c->setVisible(boolAttr(cols[i], "Visible", true));
    }
    g->setTitleRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        KRVTitleRow *row = g->titleRows(r);
        row->setRowHeight(intAttr(rows[r], "RowHeight", 20, name));
        const QList<QDomElement> cells = elements(rows[r], QStringLiteral("TitleCell"));
        // Can only happen when ColSetting elements fixed the count, as a derived count covers the
        // widest row. It also keeps the index below within the row's cells. The row number in the
        // message starts at 0.
        if (cells.size() > columns)
            layoutError(name, QStringLiteral("title row %1 has %2 cells for %3 columns").arg(r).arg(cells.size()).arg(columns));
        for (int i = 0; i < cells.size(); ++i) {
            KRVTitleCell *c = row->cells(i);
            c->setCaption(textAttr(cells[i], "Caption"));
            c->setMergeId(intAttr(cells[i], "MergeId", -1, name));
            c->setBackColor(colorAttr(cells[i], "BackColor", name));
            c->setFontColor(colorAttr(cells[i], "FontColor", name));
            c->setFontStyle(intAttr(cells[i], "FontStyle", 0, name));
            c->setFontSize(intAttr(cells[i], "FontSize", 0, name));
        }
    }
    for (const QDomElement &t : tables) {
        KRVTableSetting *ts = g->addTableSetting();
        readTableSetting(t, ts, columns, name);
        // readTableSetting() leaves at least as many field settings as columns, so a larger count
        // means too many FieldSetting elements.
        if (ts->fieldSettingCount() > columns)
            layoutError(name, QStringLiteral("table setting '%1' has %2 field settings for %3 columns")
                                  .arg(ts->refTableName())
                                  .arg(ts->fieldSettingCount())
                                  .arg(columns));
    }
    return g;
}
