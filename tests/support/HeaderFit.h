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

// The dates ("yyyy-MM-dd") of the view's shown top-level cells narrower
// than their text in the view's font, as "caption row: width < needed".
inline QStringList cutDates(const QAbstractItemView &view, const QHeaderView &header)
{
    QStringList cut;
    const QFontMetrics metrics(view.font());
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QAbstractItemModel *model = view.model();
    for (int c = 0; model && c < header.count(); ++c) {
        if (header.isSectionHidden(c))
            continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->index(r, c).data().toString();
            const int needed = metrics.horizontalAdvance(text) + kTextMargins;
            if (date.match(text).hasMatch() && header.sectionSize(c) < needed)
                cut << QStringLiteral("%1 %2: %3 < %4")
                           .arg(model->headerData(c, header.orientation()).toString())
                           .arg(r)
                           .arg(header.sectionSize(c))
                           .arg(needed);
        }
    }
    return cut;
}

} // namespace testsupport
