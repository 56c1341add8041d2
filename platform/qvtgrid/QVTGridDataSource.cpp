/*
 * Turns a grid layout and the tables of the views into cell values, colours, edit styles and
 * totals. compile() resolves the layout into one Level per view, with parsed expressions, field
 * indexes and the rules that fit each column; the cell methods reach their Column through column()
 * and test record conditions row by row. The compiled state points into m_setting and rests on
 * field positions, so a new layout, new views or changed table fields lead to another compile(). A
 * layout error empties that state through fail(), which leaves no columns and places the views
 * invisible.
 */
#include "QVTGridDataSource.h"

#include "KRVException.h"
#include "QVTFieldSchemas.h"
#include "QVTDates.h"
#include "QVTGridExpression.h"
#include "QVTTableSchema.h"
#include "QVTTypes.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QRegularExpression>
#include <QtDebug>
#include <cmath>

// One enabled rule of the layout with its conditions parsed. The field condition is used up in
// compile(), which picks the columns; cond and merge are evaluated later for single rows. rule
// points into the layout held by m_setting and is not owned.
struct QVTGridDataSource::Rule {
    KRVGridRule *rule = nullptr;
    std::unique_ptr<QVTExpression> fields; // field condition (null: every column)
    QStringList fieldTexts;                // its quoted texts
    std::unique_ptr<QVTGridExpression> cond;
    std::unique_ptr<QVTGridExpression> merge;
};

// What compile() found out about one grid column at one level. fs stays null when the level has no
// table or no setting for the column, and column() then reports no column. An index of -1 means no
// such field.
struct QVTGridDataSource::Column {
    KRVFieldSetting *fs = nullptr;
    std::unique_ptr<QVTGridExpression> display;
    QString literal;
    // Position of the edit field in the table's schema. Without one the cell cannot be edited, and
    // its EditRole falls back to the display value.
    int editIdx = -1;
    // The cell is edited by caption while the field stores a whole-number code; set by a leading
    // '&' in the edit field name or by an enum field.
    bool editCaption = false;
    int editType = -1;
    int editKind = -1;
    int fieldIdx = -1;   // field handed to callbacks
    int precision = -1;  // decimal places of a plain decimal field
    // Rules whose field condition matched, in layout order. They point into Level::rules, whose
    // entries live on the heap and so keep their address when a Level moves.
    std::vector<const Rule *> rules;
};

// Compiled form of one view; its position in m_levels is the viewIndex() of the row nodes it
// serves.
struct QVTGridDataSource::Level {
    KRVTableSetting *ts = nullptr;
    QVTTable table;
    std::vector<Column> cols;
    std::vector<std::unique_ptr<Rule>> rules;
    QStringList fields; // the table's fields when compiled
};

namespace {

// Names in schema order, so a mere reordering of fields also makes two lists differ; beforeBuild()
// needs that because columns keep field positions. No table gives an empty list.
QStringList fieldNames(const QVTTable &t)
{
    QStringList out;
    const QVTFieldSchemas fs = t ? t.tableSchema().fieldSchemas() : QVTFieldSchemas();
    for (int i = 0; i < fs.count(); ++i)
        out << fs.items(i).fieldName();
    return out;
}

// "=name" or "=&name": the field name, else "".
QString plainField(const QString &displayExpr)
{
    // Accepts a single name and nothing more: "= &kind" gives "kind", while "=price * 2" gives no
    // field and so no field for sorting or callbacks from the display text.
    static const QRegularExpression re(QStringLiteral("^=\\s*&?([A-Za-z_][A-Za-z0-9_]*)\\s*$"));
    const auto m = re.match(displayExpr.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

// Field conditions of rules pick columns: expressions over the names
// EditFieldName, DisplayExpr, ExtraData, FieldName, Identity (of the column
// setting; texts) and Column (its number from 0),
// e.g. "(EditFieldName = 'name' or Column = 2) and ExtraData <> ''".
struct FieldFacts {
    const KRVFieldSetting *fs;
    QString fieldName;
    int column;
    QString identity;
};

// The quoted texts of a condition: facts equal to one but for case are
// given in its spelling, as texts of layouts compare without case.
QStringList quotedTexts(const QString &cond)
{
    QStringList out;
    // Walks from one opening quote to the next. A doubled quote inside a text stands for one
    // quote, so 'it''s' yields it's; a text without a closing quote runs to the end of the
    // condition. i is left on the closing quote, so that the search goes on behind it.
    for (int i = cond.indexOf(QLatin1Char('\'')); i >= 0; i = cond.indexOf(QLatin1Char('\''), i + 1)) {
        QString text;
        int j = i + 1;
        for (; j < cond.size(); ++j) {
            if (cond.at(j) == QLatin1Char('\'')) {
                if (j + 1 < cond.size() && cond.at(j + 1) == QLatin1Char('\'')) {
                    text += QLatin1Char('\'');
                    ++j;
                    continue;
                }
                break;
            }
            text += cond.at(j);
        }
        out << text;
        i = j;
    }
    return out;
}

// Throws KRVException when the condition cannot be evaluated (an unknown name).
bool fieldConditionMatches(const QVTExpression &cond, const QStringList &quoted, const FieldFacts &f)
{
    // Supplies the names of the condition from the column's facts instead of from a record, which
    // is why an empty record is passed to test(). A name with a prefix or outside the known set is
    // answered with false, meaning unresolved.
    const QVTExpression::Resolver facts = [&](QChar prefix, const QString &name, EVLData *out) {
        if (!prefix.isNull())
            return false;
        auto is = [&](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        QString text;
        if (is("Column")) {
            *out = EVLData::fromInt(f.column);
            return true;
        }
        if (is("EditFieldName"))
            text = f.fs ? f.fs->editFieldName() : QString();
        else if (is("DisplayExpr"))
            text = f.fs ? f.fs->displayExpr().trimmed() : QString();
        else if (is("ExtraData"))
            text = f.fs ? f.fs->extraData() : QString();
        else if (is("FieldName"))
            text = f.fieldName;
        else if (is("Identity"))
            text = f.identity;
        else
            return false;
        // Makes the comparison ignore case without changing the expression: with 'name' quoted in
        // the condition, a field called NAME is handed over as name and so equals it.
        for (const QString &q : quoted)
            if (q.compare(text, Qt::CaseInsensitive) == 0)
                text = q;
        *out = EVLData::fromText(text.isNull() ? QLatin1String("") : text);
        return true;
    };
    return cond.test(QVTRecord(), &facts);
}

bool isDateType(int t)
{
    return t == qdtDateTime;
}

// Formats a result for display. With precision 2 a float 3.5 becomes "3.50"; infinities and NaN
// skip the fixed format. Null gives an invalid variant, everything else a string.
QVariant toVariant(const EVLData &d, int precision)
{
    switch (d.kind()) {
    case EVLData::Null:
        return QVariant();
    case EVLData::Float:
        if (precision >= 0 && std::isfinite(d.asFloat()))
            return QString::number(d.asFloat(), 'f', precision);
        return d.asString();
    default:
        return d.asString();
    }
}

} // namespace

QVTGridDataSource::QVTGridDataSource(QObject *parent) : QVTDataSource(parent) {}

QVTGridDataSource::~QVTGridDataSource() = default;

// Loads a layout from a file and rebuilds the rows. When loading throws, m_setting stays null and
// the message is kept as the error, so the grid stays empty until another layout is set.
void QVTGridDataSource::setGridSettingFileName(const QString &fileName)
{
    m_fileName = fileName;
    m_error.clear();
    // The old layout stays alive until the views have let go of it.
    std::unique_ptr<QVTGridSetting> old = std::move(m_setting);
    try {
        m_setting = QVTGridSetting::loadFromFile(fileName);
    } catch (const KRVException &e) {
        m_levels.clear();
        m_editable.clear();
        fail(e.message());
        refresh();
        return;
    }
    reloadGridSetting();
}

// Takes ownership of the setting. A null setting is allowed and leaves a grid without columns.
void QVTGridDataSource::setGridSetting(QVTGridSetting *setting)
{
    std::unique_ptr<QVTGridSetting> old = std::move(m_setting);
    m_setting.reset(setting);
    m_fileName = setting ? setting->name() : QString();
    reloadGridSetting();
}

// Call this after changing the layout in place too, since compiled columns do not follow such
// changes. The old error goes first because compile() does nothing while one is set.
void QVTGridDataSource::reloadGridSetting()
{
    m_error.clear();
    compile();
    requestReset();
    refresh();
}

void QVTGridDataSource::viewsChanged()
{
    // An error from compiling may be cured by the new views, so it is dropped and compile() tries
    // again. Without a setting the error came from loading the file, and new views cannot cure
    // that, so it stays.
    if (m_setting)
        m_error.clear();
    compile();
}

// Compares each table's present fields with those noted at compile time. If a field was added,
// removed or moved, stored indexes such as editIdx would point to other fields, so everything is
// compiled anew before rows are built.
void QVTGridDataSource::beforeBuild()
{
    bool changed = false;
    for (const auto &lv : m_levels)
        changed = changed || fieldNames(lv->table) != lv->fields;
    if (!changed)
        return;
    compile();
    requestReset();
}

// Puts the grid into its error state. The message is stored and the compiled state emptied before
// the signal goes out, so a slot of layoutError already sees columnCount() as 0. compile() must
// return after calling this, or it would fill m_levels again.
void QVTGridDataSource::fail(const QString &message)
{
    m_error = message;
    m_levels.clear();
    m_editable.clear();
    qWarning().noquote() << message;
    requestReset();
    emit layoutError(message);
}

// Builds all levels in a local list and installs them at the end, so an error halfway leaves
// m_levels empty rather than half filled. Any one bad field, rule or expression stops the whole
// layout, with a message that names the place.
void QVTGridDataSource::compile()
{
    m_levels.clear();
    m_editable.clear();
    if (!m_setting || !m_error.isEmpty())
        return;
    const QString layout = m_setting->name().isEmpty() ? QStringLiteral("(built in code)") : m_setting->name();
    const int tsCount = m_setting->tableSettingCount();
    const int cols = m_setting->colCount();
    std::vector<std::unique_ptr<Level>> levels;
    for (int k = 0; k < viewNodeCount(); ++k) {
        auto lv = std::make_unique<Level>();
        // Views beyond the last table setting share that last one: with two settings, views 0, 1
        // and 2 use settings 0, 1 and 1.
        lv->ts = tsCount > 0 ? m_setting->tableSettings(qMin(k, tsCount - 1)) : nullptr;
        lv->table = viewNode(k)->view().table();
        lv->fields = fieldNames(lv->table);
        const QVTTable table = lv->table;
        const QVTFieldSchemas schemas = table ? table.tableSchema().fieldSchemas() : QVTFieldSchemas();
        const QString where = QStringLiteral("Grid layout '%1', table '%2'").arg(layout, table ? table.name() : QString());
        // Looks up a field and reports an unknown one through fail() itself; the caller only has
        // to return when it gets -1.
        auto fieldIndex = [&](const QString &name, const QString &what, int col) {
            const int idx = schemas.isNull() ? -1 : schemas.indexOf(name);
            if (idx < 0) {
                fail(QStringLiteral("%1, column %2: unknown field '%3' in %4").arg(where).arg(col).arg(name, what));
            }
            return idx;
        };
        if (lv->ts && table) {
            for (int r = 0; r < lv->ts->ruleCount(); ++r) {
                KRVGridRule *rule = lv->ts->rules(r);
                // Disabled rules are dropped here, so switching one on takes effect at the next
                // compile.
                if (!rule->enabled())
                    continue;
                auto rp = std::make_unique<Rule>();
                rp->rule = rule;
                try {
                    const QString fields = rule->fieldCondition().trimmed();
                    if (!fields.isEmpty()) {
                        try {
                            // Parsed without a table, since its names are facts about the column
                            // and not fields; fieldConditionMatches() resolves them. The inner
                            // catch lets the message quote the field condition, which the outer
                            // one cannot.
                            rp->fields = std::make_unique<QVTExpression>(fields, QVTTable());
                        } catch (const KRVException &e) {
                            fail(QStringLiteral("%1, rule '%2': %3 in field condition '%4'").arg(where, rule->name(), e.message(), fields));
                            return;
                        }
                        rp->fieldTexts = quotedTexts(fields);
                    }
                    if (!rule->recordCondition().trimmed().isEmpty())
                        rp->cond = std::make_unique<QVTGridExpression>(rule->recordCondition(), table);
                    if (rule->ruleType() == grtMerge && !rule->mergeExpr().isEmpty())
                        rp->merge = std::make_unique<QVTGridExpression>(rule->mergeExpr(), table);
                } catch (const KRVException &e) {
                    fail(QStringLiteral("%1, rule '%2': %3").arg(where, rule->name(), e.message()));
                    return;
                }
                lv->rules.push_back(std::move(rp));
            }
        }
        // Sized even when there is no table or table setting, so every level has an entry per grid
        // column; the entries then keep a null fs and show as empty.
        lv->cols.resize(size_t(cols));
        for (int c = 0; c < cols && lv->ts && table; ++c) {
            Column &col = lv->cols[size_t(c)];
            col.fs = lv->ts->fieldSettings(c);
            if (!col.fs)
                continue;
            const QString disp = col.fs->displayExpr().trimmed();
            // A leading '=' makes the text an expression, anything else is shown as it stands,
            // with its own spaces kept. A lone "=" gives neither expression nor literal, so the
            // cell is blank.
            if (disp.startsWith(QLatin1Char('='))) {
                const QString expr = disp.mid(1).trimmed();
                if (!expr.isEmpty()) {
                    try {
                        col.display = std::make_unique<QVTGridExpression>(expr, table);
                    } catch (const KRVException &e) {
                        fail(QStringLiteral("%1, column %2: %3 in display expression '%4'").arg(where).arg(c).arg(e.message(), disp));
                        return;
                    }
                }
            } else {
                col.literal = col.fs->displayExpr();
            }
            // The edit field may be written as "kind", "=kind", "&kind" or "&=kind"; the last two
            // ask for editing by caption.
            QString edit = col.fs->editFieldName().trimmed();
            if (edit.startsWith(QLatin1Char('&'))) {
                col.editCaption = true;
                edit = edit.mid(1);
            }
            if (edit.startsWith(QLatin1Char('=')))
                edit = edit.mid(1);
            if (!edit.isEmpty()) {
                col.editIdx = fieldIndex(edit, QStringLiteral("the edit field"), c);
                if (col.editIdx < 0)
                    return;
                const QVTFieldSchema f = schemas.items(col.editIdx);
                col.editType = f.dataType();
                col.editKind = f.fieldKind();
                col.editCaption = col.editCaption || col.editKind == qfkEnum;
            }
            const QString plain = plainField(disp);
            // Callbacks and sorting get the edit field when there is one, and otherwise the field
            // shown by a plain "=name" or "=&name".
            col.fieldIdx = col.editIdx;
            if (col.fieldIdx < 0 && !plain.isEmpty())
                col.fieldIdx = schemas.indexOf(plain);
            // Fixed decimal places apply only when the cell shows a decimal field itself. With '&'
            // or a computed expression precision stays -1 and the value's own text is used.
            if (!plain.isEmpty() && !disp.contains(QLatin1Char('&'))) {
                const int pi = schemas.indexOf(plain);
                if (pi >= 0 && schemas.items(pi).dataType() == qdtDecimal && schemas.items(pi).precision() > 0)
                    col.precision = schemas.items(pi).precision();
            }
            const KRVColSetting *cs = m_setting->colSettings(c);
            const FieldFacts facts{col.fs, col.fieldIdx >= 0 ? schemas.items(col.fieldIdx).fieldName() : QString(), c,
                                   cs ? cs->identity() : QString()};
            // Field conditions depend on the column alone, so they are settled once here, and
            // painting a cell only has to test the rules left in col.rules.
            for (const auto &rp : lv->rules) {
                bool match = true;
                try {
                    match = !rp->fields || fieldConditionMatches(*rp->fields, rp->fieldTexts, facts);
                } catch (const KRVException &e) {
                    fail(QStringLiteral("%1, rule '%2': %3 in field condition '%4'").arg(where, rp->rule->name(), e.message(), rp->fields->text()));
                    return;
                }
                if (match)
                    col.rules.push_back(rp.get());
            }
        }
        levels.push_back(std::move(lv));
    }
    m_levels = std::move(levels);
    // A column counts as editable here if it has an edit field at any level. This is a quick first
    // filter for isCellEditable(), which still checks the node's own level.
    m_editable.assign(size_t(cols), 0);
    for (const auto &lv : m_levels)
        for (size_t c = 0; c < lv->cols.size() && c < m_editable.size(); ++c)
            m_editable[c] = m_editable[c] || (lv->cols[c].fs && lv->cols[c].editIdx >= 0);
}

// Where the layout places a view, as root rows, tree or details. View infos set from outside win
// over the layout, and after a layout error every view is invisible, so no rows show under missing
// columns.
QVTViewInfo QVTGridDataSource::placement(int index) const
{
    QVTViewInfo info = QVTDataSource::placement(index);
    if (!m_error.isEmpty()) {
        info.visible = false;
        return info;
    }
    if (hasViewInfos() || !m_setting || m_setting->tableSettingCount() == 0)
        return info;
    const KRVTableSetting *ts = m_setting->tableSettings(qMin(index, m_setting->tableSettingCount() - 1));
    const QVTTable t = info.view.table();
    if (ts->isTree() && t) {
        QString parent = ts->parentKeyFieldName();
        const QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
        // When the layout names no parent field, or one the table lacks, the first foreign key
        // that points back to the same table is taken, e.g. a parent id within its own table. If
        // there is none, the parent field stays empty.
        if (parent.isEmpty() || fs.indexOf(parent) < 0) {
            parent.clear();
            for (int i = 0; i < fs.count(); ++i) {
                const QVTFieldSchema f = fs.items(i);
                if (f.fieldKind() == qfkForeignKey && f.foreignKeySchema().masterTableName().compare(t.name(), Qt::CaseInsensitive) == 0) {
                    parent = f.fieldName();
                    break;
                }
            }
        }
        info.parentIdField = parent;
        info.idField = ts->primaryKeyFieldName();
    }
    info.masterField = ts->masterFieldName();
    info.detailField = ts->selfFieldName();
    return info;
}

// ------------------------------------------------------------------ cells

const QVTGridDataSource::Column *QVTGridDataSource::column(const QVTCustomRowNode *node, int column) const
{
    if (!node || node->viewIndex() >= int(m_levels.size()))
        return nullptr;
    const Level &lv = *m_levels[size_t(node->viewIndex())];
    if (column < 0 || column >= int(lv.cols.size()) || !lv.cols[size_t(column)].fs)
        return nullptr;
    return &lv.cols[size_t(column)];
}

int QVTGridDataSource::columnCount() const
{
    return m_setting && m_error.isEmpty() ? m_setting->colCount() : 0;
}

KRVFieldSetting *QVTGridDataSource::fieldSetting(QVTCustomRowNode *node, int column) const
{
    const Column *c = this->column(node, column);
    return c ? c->fs : nullptr;
}

// A rule without a record condition applies to every row. A condition that throws for a row counts
// as not met, so one odd value does not stop the painting.
bool QVTGridDataSource::ruleApplies(const Rule &r, const QVTCustomRowNode *node) const
{
    if (!r.cond)
        return true;
    try {
        return r.cond->test(node->record(), node);
    } catch (const KRVException &) {
        return false;
    }
}

bool QVTGridDataSource::hidden(const Column &c, QVTCustomRowNode *node) const
{
    for (const Rule *r : c.rules)
        if (r->rule->ruleType() == grtHide && ruleApplies(*r, node))
            return true;
    return false;
}

// True when a merge rule finds the same value in this row and the one before, so that only the
// first of a run shows it: for A, A, B the second row is blank. Rows are compared within one
// parent and one view, so the first child never merges. The rule's record condition is tested on
// this row only, values are compared as text, and a failing expression means no merge.
bool QVTGridDataSource::mergedWithPrevious(const Column &c, QVTCustomRowNode *node) const
{
    for (const Rule *r : c.rules) {
        if (r->rule->ruleType() != grtMerge || !r->merge || node->row() == 0)
            continue;
        QVTCustomRowNode *prev = node->parent() ? node->parent()->child(node->row() - 1) : roots(node->row() - 1);
        if (!prev || prev->viewIndex() != node->viewIndex() || !ruleApplies(*r, node))
            continue;
        try {
            if (r->merge->eval(prev->record(), prev).asString() == r->merge->eval(node->record(), node).asString())
                return true;
        } catch (const KRVException &) {
        }
    }
    return false;
}

// Attributes from the layout, before callbacks. The first applying rule in layout order wins, then
// the cell format, then, for the background only, the table setting's colour. An invalid variant
// leaves the choice to the view.
QVariant QVTGridDataSource::baseAttribute(const Column &c, QVTCustomRowNode *node, int role) const
{
    const KRVCellFormat *fmt = c.fs->cellFormat();
    switch (role) {
    case Qt::BackgroundRole: {
        for (const Rule *r : c.rules)
            if (r->rule->ruleType() == grtBackColor && r->rule->color().isValid() && ruleApplies(*r, node))
                return r->rule->color();
        if (fmt && fmt->backColor().isValid())
            return fmt->backColor();
        const KRVTableSetting *ts = m_levels[size_t(node->viewIndex())]->ts;
        if (ts && ts->backColor().isValid())
            return ts->backColor();
        return QVariant();
    }
    case Qt::ForegroundRole:
        for (const Rule *r : c.rules)
            if (r->rule->ruleType() == grtFontColor && r->rule->color().isValid() && ruleApplies(*r, node))
                return r->rule->color();
        if (fmt && fmt->fontColor().isValid())
            return fmt->fontColor();
        return QVariant();
    case Qt::TextAlignmentRole: {
        // Taken from the edit field's type, so a column without an edit field is not treated as a
        // number here. alignmentOf() gets the flag along with the layout's alignment, where -1
        // means none was set.
        const bool number = c.editType >= 0 && (qvt::isIntegerType(c.editType) || c.editType == qdtFloat || c.editType == qdtDecimal);
        for (const Rule *r : c.rules)
            if (r->rule->ruleType() == grtAlignment && r->rule->horzAlignment() >= 0 && ruleApplies(*r, node))
                return int(KRVCellFormat::alignmentOf(r->rule->horzAlignment(), number));
        return int(KRVCellFormat::alignmentOf(fmt ? fmt->horzAlignment() : -1, number));
    }
    case Qt::FontRole:
        if (fmt && fmt->fontStyle() != 0) {
            QFont f;
            // Bit 1 is bold and bit 2 italic, so a style of 3 is both.
            f.setBold(fmt->fontStyle() & 1);
            f.setItalic(fmt->fontStyle() & 2);
            return f;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVTField QVTGridDataSource::cellField(QVTCustomRowNode *node, int column) const
{
    const Column *c = this->column(node, column);
    return c && c->fieldIdx >= 0 ? node->record().field(c->fieldIdx) : QVTField();
}

// Computes the value for one role on each call. Display, decoration and attribute values pass
// through the registered callbacks last, in order, each one seeing what the one before left in v;
// edit values do not.
QVariant QVTGridDataSource::cellData(QVTCustomRowNode *node, int column, int role) const
{
    const Column *c = this->column(node, column);
    if (!c)
        return QVariant();
    const QVTRecord rec = node->record();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole: {
        QVariant v;
        // A hidden or merged cell only loses its text: v stays invalid and callbacks may still
        // fill it. Decoration always starts empty, so an icon can come from callbacks alone.
        if (role == Qt::DisplayRole && !hidden(*c, node) && !mergedWithPrevious(*c, node)) {
            if (c->display) {
                try {
                    v = toVariant(c->display->eval(rec, node), c->precision);
                } catch (const KRVException &) {
                    // An expression that fails for this record shows the layout's label for
                    // invalid values instead of passing the exception on to the view.
                    v = m_setting->invalidValueLabel();
                }
            } else if (!c->literal.isEmpty()) {
                v = c->literal;
            }
        }
        if (!m_valueEvents.isEmpty()) {
            const QVTField f = c->fieldIdx >= 0 ? rec.field(c->fieldIdx) : QVTField();
            for (QVTQueryCellValueEvent *e : m_valueEvents)
                e->onQueryCellValue(node, column, f, rec, role, v);
        }
        return v;
    }
    case Qt::EditRole: {
        if (c->editIdx < 0)
            return cellData(node, column, Qt::DisplayRole);
        // Has to come before the null check, which would otherwise return an invalid variant for a
        // null flag.
        if (c->editType == qdtBoolean) // a null flag reads as false
            return rec.asBoolean(c->editIdx);
        if (rec.dataIsNull(c->editIdx))
            return QVariant();
        if (isDateType(c->editType))
            return rec.asFloat(c->editIdx);
        // For a field edited by caption the editor gets the code, not the caption; setCellData()
        // accepts either in return.
        if (c->editCaption || qvt::isIntegerType(c->editType))
            return rec.asInt64(c->editIdx);
        if (c->editType == qdtFloat || c->editType == qdtDecimal)
            return rec.asFloat(c->editIdx);
        return rec.asString(c->editIdx);
    }
    case Qt::ToolTipRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::TextAlignmentRole:
    case Qt::FontRole: {
        QVariant v = baseAttribute(*c, node, role);
        if (!m_attrEvents.isEmpty()) {
            const QVTField f = c->fieldIdx >= 0 ? rec.field(c->fieldIdx) : QVTField();
            for (QVTQueryCellAttributeEvent *e : m_attrEvents)
                e->onQueryCellAttribute(node, column, f, rec, role, v);
        }
        return v;
    }
    default:
        return QVariant();
    }
}

// Picks the editor from the most specific source to the most general: an applying rule, the
// column's setting (negative means unset), then the field's type. A boolean gets a check box even
// when it is edited by caption, because its test comes first.
int QVTGridDataSource::cellEditStyle(QVTCustomRowNode *node, int column) const
{
    const Column *c = this->column(node, column);
    if (!c || c->editIdx < 0)
        return esNone;
    for (const Rule *r : c->rules)
        if (r->rule->ruleType() == grtEditStyle && ruleApplies(*r, node))
            return r->rule->editStyle();
    if (c->fs->editStyle() >= 0)
        return c->fs->editStyle();
    if (c->editType == qdtBoolean)
        return esCheckBox;
    if (c->editCaption)
        return esDropDown;
    if (isDateType(c->editType))
        return esDate;
    return esSimple;
}

bool QVTGridDataSource::isCellEditable(QVTCustomRowNode *node, int column) const
{
    // Asked for every row as views lay out: columns without an edit field
    // answer at once.
    if (column < 0 || size_t(column) >= m_editable.size() || !m_editable[size_t(column)])
        return false;
    const Column *c = this->column(node, column);
    if (!c || c->editIdx < 0 || !m_setting->editing() || c->fs->readOnly() || c->editKind == qfkCalculated)
        return false;
    // A cell blanked by a hide rule must not be edited either, so hide rules count as read-only
    // here.
    for (const Rule *r : c->rules)
        if ((r->rule->ruleType() == grtReadOnly || r->rule->ruleType() == grtHide) && ruleApplies(*r, node))
            return false;
    return cellEditStyle(node, column) != esNone;
}

// Stores an edited value in the record's field, converting it by the field's type. True means the
// field's value really changed; an equal value, an unknown caption or a refusal by the field gives
// false.
bool QVTGridDataSource::setCellData(QVTCustomRowNode *node, int column, const QVariant &value)
{
    const Column *c = this->column(node, column);
    if (!c || c->editIdx < 0)
        return false;
    QVTRecord rec = node->record();
    QVTField field = rec.field(c->editIdx);
    QVariant v = value;
    // Callbacks may replace the value, so they run before any conversion and the code below looks
    // at v, not at value.
    for (QVTQueryEditHideEvent *e : m_editEvents)
        e->onQueryEditHide(node, column, field, rec, v);
    const QVariant before = field.asVariant();
    try {
        // Clearing the editor of a number or date makes the field null, while in a text field an
        // empty string is stored as text.
        if (!v.isValid() || (v.type() == QVariant::String && v.toString().isEmpty() && !qvt::isTextType(c->editType))) {
            field.setDataIsNull(true);
        } else if (isDateType(c->editType) && (v.type() == QVariant::Date || v.type() == QVariant::DateTime)) {
            field.setAsFloat(v.type() == QVariant::Date ? qvt::dateToDayNumber(v.toDate()) : qvt::dateTimeToDayNumber(v.toDateTime()));
        } else if (c->editType == qdtBoolean) {
            field.setAsBoolean(v.type() == QVariant::Int && v.toInt() == Qt::Checked ? true : v.toBool());
        } else if (c->editCaption && v.type() == QVariant::String) {
            // Text that reads as a whole number is taken as the code itself, so "3" stores 3.
            // Other text has to equal an enum caption exactly, case included; if none fits, the
            // field is left untouched.
            bool isCode = false;
            const qint64 code = v.toString().toLongLong(&isCode);
            qint64 found = code;
            if (!isCode) {
                const auto values = field.fieldSchema().enumValues();
                bool ok = false;
                for (const auto &p : values)
                    if (p.second == v.toString()) {
                        found = p.first;
                        ok = true;
                        break;
                    }
                if (!ok)
                    return false;
            }
            field.setAsInt64(found);
        } else if (v.type() == QVariant::Color) {
            // Opaque red is stored as "#ff0000" in a text field and as the integer -65536, the
            // signed form of 0xffff0000, in others.
            const QColor col = v.value<QColor>();
            if (qvt::isTextType(c->editType))
                field.setAsString(col.name());
            else
                field.setAsInteger(int(col.rgba()));
        } else {
            field.setAsVariant(v);
        }
    } catch (const KRVException &e) {
        qWarning().noquote() << "Grid edit of" << field.name() << "refused:" << e.message();
        return false;
    }
    return field.asVariant() != before;
}

// Joins the captions of all title rows over the column, leaving out blanks and repeats: "Sales",
// "Sales", "Total" gives "Sales - Total".
QVariant QVTGridDataSource::headerData(int column, int role) const
{
    if (role != Qt::DisplayRole || !m_setting || column < 0 || column >= columnCount())
        return QVariant();
    QStringList parts;
    for (int r = 0; r < m_setting->titleRowCount(); ++r) {
        const KRVTitleCell *cell = m_setting->titleRows(r)->cells(column);
        const QString cap = cell ? cell->caption() : QString();
        if (!cap.trimmed().isEmpty() && !parts.contains(cap))
            parts.append(cap);
    }
    return parts.join(QStringLiteral(" - "));
}

// Name of the field to sort by, taken from the first level alone. Columns that show a literal or a
// computed expression and have no edit field give an empty name.
QString QVTGridDataSource::columnSortField(int column) const
{
    if (m_levels.empty() || column < 0 || column >= int(m_levels[0]->cols.size()))
        return QString();
    const Level &lv = *m_levels[0];
    const Column &c = lv.cols[size_t(column)];
    if (!c.fs || c.fieldIdx < 0 || !lv.table)
        return QString();
    return lv.table.tableSchema().fieldSchemas().items(c.fieldIdx).fieldName();
}

int QVTGridDataSource::totalRowCount() const
{
    if (!m_setting || m_setting->tableSettingCount() == 0 || !m_error.isEmpty())
        return 0;
    return int(m_setting->tableSettings(0)->totalRows().size());
}

// Text of a total cell, worked out anew from the first view's records on each call. Rows of other
// views do not count. A cell text that is neither a Grid function nor "=@RowNo" is returned as it
// stands.
QString QVTGridDataSource::totalText(int totalRow, int column) const
{
    if (totalRow < 0 || totalRow >= totalRowCount())
        return QString();
    const KRVTotalRow &row = m_setting->tableSettings(0)->totalRows()[size_t(totalRow)];
    const QVTViewNode *vn = viewNode(0);
    for (const KRVTotalCell &cell : row.cells) {
        if (cell.column != column)
            continue;
        const QString e = cell.expr.trimmed();
        static const QRegularExpression fn(QStringLiteral("^=\\s*Grid\\.(Sum|Count|Avg|Max|Min)\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)?\\s*\\)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = fn.match(e);
        const bool rowNo = e.compare(QLatin1String("=@RowNo"), Qt::CaseInsensitive) == 0;
        if (!m.hasMatch() && !rowNo)
            return cell.expr;
        if (!vn || !vn->view() || !active())
            return QString();
        const QVTView view = vn->view();
        const int n = view.recordCount();
        const QString f = m.captured(2);
        const QString kind = rowNo ? QStringLiteral("count") : m.captured(1).toLower();
        if (kind == QLatin1String("count"))
            return QString::number(n);
        // Max starts at minus infinity and Min at plus infinity, so the first record always
        // replaces the start value.
        double acc = kind == QLatin1String("max") ? -HUGE_VAL : kind == QLatin1String("min") ? HUGE_VAL : 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = view.records(i).asFloat(f);
            if (kind == QLatin1String("max"))
                acc = qMax(acc, x);
            else if (kind == QLatin1String("min"))
                acc = qMin(acc, x);
            else
                acc += x;
        }
        // Without records this clears the infinite start values and also keeps Avg from dividing
        // by zero.
        if (n == 0)
            acc = 0;
        else if (kind == QLatin1String("avg"))
            acc /= n;
        // A decimal field's total over rows has the field's decimal places,
        // as its cells; with no rows it stays a plain 0.
        const QVTTable table = view.table();
        const QVTFieldSchemas fs = table ? table.tableSchema().fieldSchemas() : QVTFieldSchemas();
        const int fi = fs.indexOf(f);
        // Avg over 1 and 2 in a decimal field with two places gives "1.50"; for other field types
        // the number's own text is used.
        if (n > 0 && fi >= 0 && fs.items(fi).dataType() == qdtDecimal && fs.items(fi).precision() > 0)
            return toVariant(EVLData::fromFloat(acc), fs.items(fi).precision()).toString();
        return EVLData::fromFloat(acc).asString();
    }
    return QString();
}
