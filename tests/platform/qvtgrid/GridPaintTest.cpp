// Cells painted from kept text layouts look exactly like the style's own
// painting of the same cells, on the first paint and on repaints.
#include "GridTestSupport.h"
#include "KRVCellText.h"
#include "PictureMatch.h"
#include "QVTDefaultItemDelegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// The style paints every text cell itself.
class StyleDelegate : public QVTDefaultItemDelegate
{
public:
    using QVTDefaultItemDelegate::QVTDefaultItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int style = editStyle(index);
        const auto *view = qobject_cast<const KRVTableView *>(option.widget);
        if (style == esCheckBox || style == esColor || (view && view->isWrapColumn(index.column()))) {
            QVTDefaultItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }
};

// Alignments, colours and fonts varied by row and column.
struct VariedCells : QVTQueryCellAttributeEvent {
    void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &, const QVTRecord &, int role,
                              QVariant &value) override
    {
        const int k = node->row() + column;
        static const Qt::Alignment horz[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
        static const Qt::Alignment vert[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom};
        if (role == Qt::TextAlignmentRole)
            value = int(horz[k % 3] | vert[(k / 3) % 3]);
        else if (role == Qt::ForegroundRole && k % 4 == 1)
            value = QColor(200, 30, 60);
        else if (role == Qt::BackgroundRole && k % 5 == 2)
            value = QColor(230, 240, 200);
        else if (role == Qt::FontRole && k % 7 == 3) {
            QFont f;
            f.setBold(true);
            f.setItalic(k % 2);
            value = f;
        }
    }
};

QImage paintedViewport(QVTTableView &view)
{
    QImage img(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    view.viewport()->render(&img);
    return img;
}

} // namespace

TEST(GridPaint, KeptTextLayoutsPaintLikeTheStyle)
{
    GridFixture f;
    // Texts of several lines first, so that tall rows show them too.
    const QString texts[] = {QStringLiteral("计划完成时间:\n2024-05-03\n实际完成时间:\n跟踪人:\n人3"), QStringLiteral("two\nlines"),
                             QStringLiteral("a\nb\nc\nd\ne\nf"), QStringLiteral("a first line far wider than its cell\nshort\n"),
                             QStringLiteral("梁"), QStringLiteral("Beam 12"), QStringLiteral("钢筋混凝土框架梁的跨中截面需要按照设计要求加密箍筋"),
                             QString(), QStringLiteral("iiiiWWWW mixed 混合 1.5"), QStringLiteral("x")};
    int id = 1;
    for (const QString &t : texts)
        for (int q : {3, 1250})
            f.addItem(quint64(id), t, q, id), ++id;
    f.addItem(quint64(id), QStringLiteral("子行"), 7, id, 1);
    QVTView view = f.items.createView();
    view.sort(QStringLiteral("order_no"));
    Grid grid(itemsLayout, {view}, true);
    VariedCells varied;
    grid.source.queryCellAttributeEventList().append(&varied);
    QVTTableView &v = *grid.view;
    v.resize(760, 520);
    v.show();
    v.setCurrentIndex(grid.model.index(2, 1)); // a selected row
    v.selectionModel()->select(grid.model.index(4, 2), QItemSelectionModel::Select);
    QCoreApplication::processEvents();

    // The first paint and a repaint from the kept layouts, against the style's.
    const auto expectPaintsLikeTheStyle = [&](const QString &artifact) {
        v.setItemDelegate(new StyleDelegate(&v));
        const QImage expected = paintedViewport(v);
        v.setItemDelegate(new QVTDefaultItemDelegate(&v));
        for (int pass = 0; pass < 2; ++pass) {
            // The same texts, fills and lines in the same places: blending
            // may round a channel 2 units apart, no pixel further.
            const QImage painted = paintedViewport(v);
            const ::testing::AssertionResult same = testsupport::picturesMatch(painted, expected, 2, 0);
            EXPECT_TRUE(same) << "pass " << pass;
            if (!same)
                painted.save(testsupport::artifactPath(artifact));
        }
    };
    // Row heights with odd and even room around the text, one too low for
    // it, and room for some lines of several; the view's elide modes.
    const Qt::TextElideMode modes[] = {Qt::ElideRight, Qt::ElideRight, Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle, Qt::ElideNone};
    int round = 0;
    for (int height : {18, 25, 11, 30, 44, 61}) {
        SCOPED_TRACE(height);
        v.setTextElideMode(modes[round++]);
        grid.source.gridSetting()->tableSettings(0)->setDefRowHeight(height);
        grid.source.reloadGridSetting();
        QCoreApplication::processEvents();
        expectPaintsLikeTheStyle(QStringLiteral("qvtgrid-paint-%1.png").arg(height));
    }
    // Style sheets: a frame border and colours of the view, and rules for
    // its cells, of the view itself and of a parent.
    QWidget parent;
    const struct {
        const char *sheet;
        bool onParent;
    } sheets[] = {
        {"QFrame#grid { border: 1px solid rgb(221, 221, 221); }", false},
        {"QTreeView { color: rgb(200, 0, 0); selection-background-color: rgb(0, 120, 0); }", false},
        {"QTreeView::item { padding-left: 6px; color: blue; }", false},
        {"QTreeView::item:selected { background: yellow; }", true},
    };
    v.setObjectName(QStringLiteral("grid"));
    for (const auto &sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        (sheet.onParent ? static_cast<QWidget &>(parent) : static_cast<QWidget &>(v)).setStyleSheet(QLatin1String(sheet.sheet));
        if (sheet.onParent)
            v.setParent(&parent);
        v.show();
        QCoreApplication::processEvents();
        expectPaintsLikeTheStyle(QStringLiteral("qvtgrid-paint-sheet-%1.png").arg(&sheet - sheets));
        v.setStyleSheet(QString());
    }
    v.setParent(nullptr);
    v.show();
    QCoreApplication::processEvents();
    // Grid lines: a column's right edge and a row's bottom edge, over the cells.
    // The grid line colour, each channel within 2 units.
    const QImage img = paintedViewport(v);
    const QRect cell = v.visualRect(grid.model.index(5, 2));
    const QRgb line = (v.gridLineColor().isValid() ? v.gridLineColor() : v.palette().mid().color()).rgb();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        EXPECT_TRUE(testsupport::colourNear(img.pixel(cell.right(), y), line, 2)) << y;
    const QRect row = cell.united(v.visualRect(grid.model.index(5, 4)));
    for (int x = row.left(); x < row.right(); ++x)
        EXPECT_TRUE(testsupport::colourNear(img.pixel(x, row.bottom()), line, 2)) << x;
    grid.source.queryCellAttributeEventList().remove(&varied);
}

// One cell at a time: texts of one and several lines, narrow and wide,
// low and tall, in every vertical alignment and elide mode, drawn from the
// kept layout and by the style.
TEST(GridPaint, KeptTextsOfEveryShapePaintLikeTheStyle)
{
    QTreeView view;
    QStandardItemModel items;
    items.appendRow(new QStandardItem(QStringLiteral("x")));
    view.setModel(&items);
    QStyle *st = view.style();
    qvtgrid::CellTextCache cache;
    const int margin = st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QString texts[] = {QStringLiteral("计划完成时间:\n2024-05-03\n实际完成时间:\n跟踪人:\n人3"), QStringLiteral("two\nlines"),
                             QStringLiteral("a\nb\nc\nd\ne\nf"), QStringLiteral("a line far wider than the cell\nnext line\n"),
                             QStringLiteral("跟踪人:\n人3"), QStringLiteral("one line")};
    const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignBottom,
                                        Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignVCenter};
    QStringList differing;
    for (const QString &text : texts)
        for (int width : {20, 80, 300})
            for (int height : {8, 17, 25, 30, 36, 60})
                for (Qt::Alignment alignment : alignments)
                    for (Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle}) {
                        QStyleOptionViewItem o;
                        o.initFrom(&view);
                        o.widget = &view;
                        o.decorationSize = QSize(16, 16);
                        o.decorationPosition = QStyleOptionViewItem::Left;
                        o.rect = QRect(3, 2, width, height);
                        o.text = QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
                        o.displayAlignment = alignment;
                        o.textElideMode = mode;
                        o.features = QStyleOptionViewItem::HasDisplay;
                        o.state = QStyle::State_Enabled | QStyle::State_Active;
                        QImage expected(width + 6, height + 4, QImage::Format_ARGB32_Premultiplied);
                        expected.fill(Qt::white);
                        QImage painted = expected;
                        {
                            QPainter p(&expected);
                            st->drawControl(QStyle::CE_ItemViewItem, &o, &p, &view);
                        }
                        {
                            QPainter p(&painted);
                            p.setClipRect(o.rect);
                            st->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, &p, &view);
                            p.setPen(o.palette.color(QPalette::Normal, QPalette::Text));
                            const QRect textRect = st->subElementRect(QStyle::SE_ItemViewItemText, &o, &view);
                            if (const auto *t = cache.find(o, textRect, margin))
                                qvtgrid::CellTextCache::draw(&p, *t, textRect, margin);
                        }
                        // Blending may round a channel 2 units apart, no pixel further.
                        if (!testsupport::picturesMatch(painted, expected, 2, 0))
                            differing << QStringLiteral("'%1' %2x%3 align %4 mode %5")
                                             .arg(QString(text).replace(QLatin1Char('\n'), QLatin1Char('|')).left(12)).arg(width).arg(height).arg(int(alignment), 0, 16).arg(int(mode));
                    }
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " differ, e.g. " << differing.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    EXPECT_GT(cache.count(), 0);
}
