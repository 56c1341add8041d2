#pragma once
// Geometry checks of grid headers: which captions their sections cut.
#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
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

} // namespace testsupport
