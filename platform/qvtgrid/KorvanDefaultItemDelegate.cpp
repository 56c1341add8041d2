/*
 * Edits, paints and measures grid cells, with the edit style of a cell choosing the way. Editing
 * runs from createEditor through setEditorData to setModelData; the last two go by the class of
 * the editor widget, not by the style. Painting sends text cells to kept layouts or to wrapped
 * drawing, and puts check boxes and colour swatches on top of an emptied style cell. sizeHint
 * starts from the layout's row height and grows it by what wrappedRowHeight measures. The text
 * cache and the row probe are mutable, so the const paint and size calls change them.
 */
#include "KorvanDefaultItemDelegate.h"

#include "KRVAbstractButtonEdit.h"
#include "KRVTableView.h"
#include "KRVWrappedText.h"
#include "QVTDataSourceModel.h"
#include "QVTDates.h"
#include "QVTGridDataSource.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPainter>
#include <QSlider>
#include <cmath>

namespace {

// Room above and below a row's line of text.
constexpr int kRowTextPadding = 2;

// The grid a cell is shown in; its frozen part answers for the grid.
const KRVTableView *gridViewOf(const QWidget *widget)
{
    if (auto *v = qobject_cast<const KRVTableView *>(widget))
        return v;
    // Looks a single level up. The result is null without a widget or when the parent is of
    // another class, and the callers test for that.
    return widget ? qobject_cast<const KRVTableView *>(widget->parentWidget()) : nullptr;
}

// esNone counts as text too: it bars editing, not display.
bool paintsText(int style)
{
    return style != esCheckBox && style != esColor;
}

// Style sheet rules for the cells of a view (the "::item" part, in the
// view's own sheet, its parents' or the application's) draw cells their
// own way; other rules leave the cells to the style beneath.
bool styleSheetDrawsCells(const QWidget *w)
{
    // A plain substring search, so a rule meant for another class of view counts as well. That
    // costs no more than the shortcut in paintText.
    const auto names = [](const QString &sheet) { return sheet.contains(QLatin1String("::item"), Qt::CaseInsensitive); };
    if (names(qApp->styleSheet()))
        return true;
    for (; w; w = w->parentWidget())
        if (names(w->styleSheet()))
            return true;
    return false;
}

} // namespace

KorvanDefaultItemDelegate::KorvanDefaultItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QVTDataSource *KorvanDefaultItemDelegate::dataSourceOf(const QModelIndex &index)
{
    // An index of another kind of model, a proxy for instance, gives null here.
    auto *m = qobject_cast<const QVTDataSourceModel *>(index.model());
    return m ? m->dataSource() : nullptr;
}

int KorvanDefaultItemDelegate::editStyle(const QModelIndex &index) const
{
    auto *m = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *n = m ? m->rowNode(index) : nullptr;
    // A cell without a row node is treated as simple text and gets the base class's editor.
    if (!n)
        return esSimple;
    return m->dataSource()->cellEditStyle(n, index.column());
}

void KorvanDefaultItemDelegate::initComboBox(QComboBox *combo, const QModelIndex &index) const
{
    auto *m = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *n = m ? m->rowNode(index) : nullptr;
    if (!n)
        return;
    const QVTField f = m->dataSource()->cellField(n, index.column());
    // The code stored as item data is what setEditorData looks up and setModelData writes back.
    for (const auto &p : f.fieldSchema().enumValues())
        combo->addItem(p.second, p.first);
}

void KorvanDefaultItemDelegate::initEllipsisButtonEdit(KRVAbstractButtonEdit *, const QModelIndex &) const {}

void KorvanDefaultItemDelegate::initToolTip(XToolTipFrame *) {}

QWidget *KorvanDefaultItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (editStyle(index)) {
    case esNone:
    case esCheckBox:
        // With no editor to open, a check box is toggled in place by editorEvent.
        return nullptr;
    case esDropDown: {
        auto *c = new QComboBox(parent);
        initComboBox(c, index);
        return c;
    }
    case esEllipsisButton: {
        auto *e = new KRVAbstractButtonEdit(parent);
        // The index is set before the hook runs, so an override of initEllipsisButtonEdit finds it
        // in place.
        e->setIndex(index);
        // The editor's signal is passed on as the delegate's own, so listeners need not connect to
        // the editors one by one.
        connect(e, &KRVAbstractButtonEdit::ellipsisButtonClicked, this, &KorvanDefaultItemDelegate::ellipsisButtonClicked);
        initEllipsisButtonEdit(e, index);
        return e;
    }
    case esDate: {
        auto *d = new QDateEdit(parent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    }
    case esSlider: {
        auto *s = new QSlider(Qt::Horizontal, parent);
        // The slider clamps what setEditorData gives it: a stored 150 shows as 100.
        s->setRange(0, 100);
        return s;
    }
    case esColor:
        return new KRVColorEdit(parent);
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void KorvanDefaultItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    // The branches go by widget class, so an editor from an overridden createEditor works here if
    // it is one of these. A class derived from another in the chain has to be tested before its
    // base, or its branch is not reached.
    if (auto *c = qobject_cast<QComboBox *>(editor)) {
        // The value is tried as a code first and then as a caption. If neither matches, the index
        // is -1 and nothing is selected.
        const int i = c->findData(v);
        c->setCurrentIndex(i >= 0 ? i : c->findText(v.toString()));
    } else if (auto *e = qobject_cast<KRVAbstractButtonEdit *>(editor)) {
        e->setText(v.toString());
    } else if (auto *d = qobject_cast<QDateEdit *>(editor)) {
        // A cell with no value opens on today's date instead of the date edit's default of
        // 2000-01-01.
        d->setDate(v.isValid() ? qvt::dayNumberToDateTime(v.toDouble()).date() : QDate::currentDate());
    } else if (auto *s = qobject_cast<QSlider *>(editor)) {
        s->setValue(v.toInt());
    } else if (auto *k = qobject_cast<KRVColorEdit *>(editor)) {
        // A colour comes either as a QColor or as a number whose top byte is read as alpha.
        k->setColor(v.type() == QVariant::Color ? v.value<QColor>() : QColor::fromRgba(QRgb(v.toLongLong())));
    } else if (auto *l = qobject_cast<QLineEdit *>(editor)) {
        l->setText(v.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void KorvanDefaultItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *c = qobject_cast<QComboBox *>(editor)) {
        const QVariant d = c->currentData();
        // An entry without item data, such as one added by an override with a caption alone,
        // writes its shown text.
        model->setData(index, d.isValid() ? d : QVariant(c->currentText()));
    } else if (auto *e = qobject_cast<KRVAbstractButtonEdit *>(editor)) {
        model->setData(index, e->text());
    } else if (auto *d = qobject_cast<QDateEdit *>(editor)) {
        model->setData(index, qvt::dateToDayNumber(d->date()));
    } else if (auto *s = qobject_cast<QSlider *>(editor)) {
        model->setData(index, s->value());
    } else if (auto *k = qobject_cast<KRVColorEdit *>(editor)) {
        model->setData(index, k->color());
    } else {
        // Line edits have no branch here: the base class writes the editor's user property, which
        // for a QLineEdit is its text.
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

bool KorvanDefaultItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                            const QModelIndex &index)
{
    // Check boxes that cannot be edited skip this block and go to the base class.
    if (editStyle(index) == esCheckBox && (index.flags() & Qt::ItemIsEditable)) {
        // The whole cell is the target, not just the drawn box, and the button must be released
        // inside it.
        const bool click = event->type() == QEvent::MouseButtonRelease
                           && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                           && option.rect.contains(static_cast<QMouseEvent *>(event)->pos());
        const bool key = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        // A missing value reads as false, so the first toggle makes it true.
        if (click || key)
            return model->setData(index, !index.data(Qt::EditRole).toBool());
        // A double click is reported as handled without changing the value, which keeps the view
        // from starting its own double-click editing.
        if (event->type() == QEvent::MouseButtonDblClick)
            return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void KorvanDefaultItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call fills the option from the model, so it has to come before the overrides below.
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant back = index.data(Qt::BackgroundRole);
    if (back.type() == QVariant::Color)
        option->backgroundBrush = QBrush(back.value<QColor>());
    const QVariant fore = index.data(Qt::ForegroundRole);
    if (fore.type() == QVariant::Color)
        option->palette.setColor(QPalette::Text, fore.value<QColor>());
    auto *view = qobject_cast<const KRVTableView *>(option->widget);
    // Comes after the cell's own background so that the view's selection colour wins on selected
    // cells.
    if (view && view->selectedCellBackgroundColor().isValid() && (option->state & QStyle::State_Selected)) {
        option->backgroundBrush = view->selectedCellBackgroundColor();
        option->palette.setColor(QPalette::Highlight, view->selectedCellBackgroundColor());
        // Painting takes HighlightedText for selected cells. Copying the Text colour into it,
        // after the foreground was applied above, lets a cell keep its own text colour while
        // selected.
        option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
    }
}

void KorvanDefaultItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int style = editStyle(index);
    if (paintsText(style)) {
        const KRVTableView *view = gridViewOf(option.widget);
        if (view && view->isWrapColumn(index.column()))
            paintWrapped(painter, option, index);
        else
            paintText(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text removed, the style draws the cell's background and selection, and the box or
    // swatch then goes on top.
    opt.text.clear();
    const QWidget *w = option.widget;
    QStyle *st = w ? w->style() : QApplication::style();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const QVariant v = index.data(Qt::EditRole);
    if (style == esCheckBox) {
        QStyleOptionButton box;
        const int s = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
        // The indicator width serves for both sides, so the box is square. In a cell 60 wide from
        // x = 0 the centre is 29, and an indicator of 16 starts at 21.
        box.rect = QRect(opt.rect.center().x() - s / 2, opt.rect.center().y() - s / 2, s, s);
        box.state = QStyle::State_Enabled | (v.toBool() ? QStyle::State_On : QStyle::State_Off);
        st->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, w);
    } else if (v.isValid()) {
        // fromRgb ignores the alpha byte, so the number 0x00FF0000 paints as solid red. A cell
        // without a value gets no swatch.
        const QColor c = v.type() == QVariant::Color ? v.value<QColor>() : QColor::fromRgb(QRgb(v.toLongLong()));
        // The inset leaves a border of the cell's background, so a selection stays visible around
        // the swatch.
        painter->fillRect(opt.rect.adjusted(3, 3, -3, -3), c);
    }
}

void KorvanDefaultItemDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *w = option.widget;
    QStyle *st = w ? w->style() : QApplication::style();
    // Plain text cells: background and text only, from a style that draws
    // them itself (style sheets and proxies may draw differently).
    const bool plain = (opt.features & QStyleOptionViewItem::HasDisplay) && !opt.text.isEmpty()
                       && !(opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                                            | QStyleOptionViewItem::WrapText))
                       && !(opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) && !opt.font.underline()
                       && !opt.font.strikeOut() && !opt.font.overline() && !qobject_cast<QProxyStyle *>(st)
                       && !(st->inherits("QStyleSheetStyle") && styleSheetDrawsCells(w));
    // The shortcut draws just the panel and the text, so cells with focus, icons, check marks or
    // line decorations are left to the style at the end.
    if (plain) {
        // The text is taken out while the style is asked for the text rectangle, so the style need
        // not lay it out for that. It must go back before the cache lookup, which reads the
        // option.
        const QString text = opt.text;
        opt.text.clear();
        const QRect textRect = st->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        opt.text = text;
        // Qt's common style leaves this same margin beside item text, so the shortcut puts the
        // text where the full drawing would. A frame margin of 2 gives 3 pixels.
        const int margin = st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        if (const qvtgrid::CellTextCache::Text *t = m_texts.find(opt, textRect, margin)) {
            // Disabled comes before inactive: whether the window is active matters for enabled
            // cells alone.
            QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
                cg = QPalette::Inactive;
            // Clip and pen are changed below, and the view goes on using this painter for other
            // cells.
            painter->save();
            painter->setClipRect(opt.rect);
            st->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
            painter->setPen(opt.palette.color(cg, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
            qvtgrid::CellTextCache::draw(painter, *t, textRect, margin);
            painter->restore();
            return;
        }
    }
    // Also reached when the cache returns null for a plain cell.
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

QSize KorvanDefaultItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int rowHeight = 0;
    auto *m = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *n = m ? m->rowNode(index) : nullptr;
    auto *g = m ? qobject_cast<QVTGridDataSource *>(m->dataSource()) : nullptr;
    if (n && g && g->gridSetting() && g->gridSetting()->tableSettingCount() > 0) {
        const QVTGridSetting *gs = g->gridSetting();
        // A view index past the last setting takes the last one: index 5 with 2 settings reads
        // setting 1. The count test above keeps this from becoming -1.
        const KRVTableSetting *ts = gs->tableSettings(qMin(n->viewIndex(), gs->tableSettingCount() - 1));
        // The layout's height, but never lower than a line of the cell's
        // font and a little room above and below.
        if (ts->defRowHeight() > 0) {
            QFont font = option.font;
            const QVariant cellFont = index.data(Qt::FontRole);
            if (cellFont.canConvert<QFont>())
                font = qvariant_cast<QFont>(cellFont).resolve(font);
            // With a layout height of 16 and a font height of 15, the row gets 15 + 4 = 19.
            rowHeight = qMax(ts->defRowHeight(), QFontMetrics(font).height() + 2 * kRowTextPadding);
        }
    }
    const KRVTableView *view = gridViewOf(option.widget);
    // A grid with a row height from its layout asks each cell of a row for
    // the row's height: answered without laying out the cell's text, and
    // the wrapped height once per row. Column widths get the full size.
    if (rowHeight > 0 && view && !view->measuresColumnWidths()) {
        if (view->wrapColumns().isEmpty())
            return QSize(qMax(0, option.rect.width()), rowHeight);
        const int visual = view->header()->visualIndex(index.column());
        // The kept height is reused while widget, node and row stay the same and the visual
        // position moves forward. Asked for positions 0, 2 and 5, the row is measured once; a new
        // ask at 0 is not past 5, so it measures again and picks up changed text or widths.
        if (m_probe.widget != option.widget || m_probe.node != n || m_probe.row != index.row()
            || visual <= m_probe.lastVisual) {
            m_probe.widget = option.widget;
            m_probe.node = n;
            m_probe.row = index.row();
            m_probe.height = wrappedRowHeight(*view, option, index);
        }
        // Updated on a reuse too, since the next ask is compared with the position of this one.
        m_probe.lastVisual = visual;
        return QSize(qMax(0, option.rect.width()), qMax(rowHeight, m_probe.height));
    }
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The layout's height replaces the base height even where that is larger; wrapped text may
    // raise it again below.
    if (rowHeight > 0)
        s.setHeight(rowHeight);
    // Every column answers with the whole row's height, so the grid and
    // its frozen part agree whichever columns each of them shows.
    if (view && !view->wrapColumns().isEmpty())
        s.setHeight(qMax(s.height(), wrappedRowHeight(*view, option, index)));
    return s;
}

int KorvanDefaultItemDelegate::wrappedRowHeight(const KRVTableView &view, const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    // Counts the ancestors: 0 for a top-level row, 1 for its children.
    int depth = 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    // A negative tree position means the tree is drawn in whichever column comes first on screen.
    const int treeColumn = view.treePosition() < 0 ? view.header()->logicalIndex(0) : view.treePosition();
    int height = 0;
    for (int c : view.wrapColumns()) {
        const QModelIndex cell = index.sibling(index.row(), c);
        // Hidden columns must not stretch the row, and check box or colour cells have no text to
        // wrap.
        if (!cell.isValid() || view.isColumnHidden(c) || !paintsText(editStyle(cell)))
            continue;
        QStyleOptionViewItem opt = option;
        // Filled from the wrapped cell, not from the one asked about, so text and font are those
        // paintWrapped will use.
        initStyleOption(&opt, cell);
        int width = view.columnWidth(c) - 2 * qvtgrid::kWrapMarginH;
        // The indentation narrows the text in the tree column. A column of 100 leaves 94 inside
        // the margins; at depth 1, with a decorated root and an indentation of 20, 54 remain.
        if (c == treeColumn)
            width -= view.indentation() * (depth + (view.rootIsDecorated() ? 1 : 0));
        const qvtgrid::WrappedTextSize size = qvtgrid::wrappedTextSize(opt.text, opt.font, width);
        // One-line texts ask for nothing, so the result stays 0 if none wraps, and sizeHint's qMax
        // keeps the normal height. A wrapped text 45 high asks for 47.
        if (size.lines > 1)
            height = qMax(height, size.height + 2 * qvtgrid::kWrapMarginV);
    }
    return height;
}

void KorvanDefaultItemDelegate::paintWrapped(QPainter *painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the cell without its text, which would otherwise appear a second time under
    // the wrapped one.
    opt.text.clear();
    const QWidget *w = option.widget;
    QStyle *st = w ? w->style() : QApplication::style();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // These have to stay the margins that wrappedRowHeight reckons with; otherwise the text would
    // break into other lines than were measured and be cut off or leave a gap.
    const QRect r = opt.rect.adjusted(qvtgrid::kWrapMarginH, qvtgrid::kWrapMarginV, -qvtgrid::kWrapMarginH, -qvtgrid::kWrapMarginV);
    qvtgrid::drawWrappedText(painter, r, text, opt.font, opt.displayAlignment);
    painter->restore();
}
