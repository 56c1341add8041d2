#pragma once
// Geometry checks of grid headers: which captions their sections cut.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStringList>

namespace testsupport {

// Room a section or a cell needs around its text: margins and grid line.
inline constexpr int kTextMargins = 10;

// The captions of the shown sections narrower than their text in the
// header's font, as "caption: width < needed".
inline QStringList cutCaptions(const QHeaderView &header)
{
    QStringList cut;
    const QFontMetrics metrics(header.font());
    const QAbstractItemModel *model = header.model();
    for (int c = 0; model && c < header.count(); ++c) {
        if (header.isSectionHidden(c))
            continue;
        const QString caption = model->headerData(c, header.orientation()).toString();
        const int needed = metrics.horizontalAdvance(caption) + kTextMargins;
        if (header.sectionSize(c) < needed)
            cut << QStringLiteral("%1: %2 < %3").arg(caption).arg(header.sectionSize(c)).arg(needed);
    }
    return cut;
}

// The dates (texts that begin "yyyy-MM-dd") of the view's cells, a tree's
// rows under their parents too, wider in the cell's font than their column, as
// "caption row: width < needed".
inline QStringList cutDates(const QAbstractItemView &view, const QHeaderView &header)
{
    QStringList cut;
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    const QAbstractItemModel *model = view.model();
    QList<QModelIndex> parents{QModelIndex()};
    while (model && !parents.isEmpty()) {
        const QModelIndex parent = parents.takeFirst();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            if (model->hasChildren(model->index(r, 0, parent)))
                parents << model->index(r, 0, parent);
            for (int c = 0; c < header.count(); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                const QString text = index.data().toString();
                if (header.isSectionHidden(c) || !date.match(text).hasMatch())
                    continue;
                // The cell's own font where it has one, as the delegate paints it.
                const QVariant cellFont = index.data(Qt::FontRole);
                const QFont font = cellFont.canConvert<QFont>() ? qvariant_cast<QFont>(cellFont).resolve(view.font())
                                                                : view.font();
                const int needed = QFontMetrics(font).horizontalAdvance(text) + kTextMargins;
                if (header.sectionSize(c) < needed)
                    cut << QStringLiteral("%1 %2: %3 < %4")
                               .arg(model->headerData(c, header.orientation()).toString())
                               .arg(r)
                               .arg(header.sectionSize(c))
                               .arg(needed);
            }
        }
    }
    return cut;
}

} // namespace testsupport
