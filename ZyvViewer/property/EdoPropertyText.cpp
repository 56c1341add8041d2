/*
 * Turns element data into the strings the panel shows, the QR code carries and the label files and
 * folders are named by. No function depends on an earlier call. File and folder names share the
 * helper cleaned(), and formatValue() checks its finished text with isUnsetWhenMinusOne().
 */
#include "EdoPropertyText.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace EdoPropertyText {

NameParts splitName(const QString &edoName)
{
    NameParts out;
    out.name = edoName;
    if (!edoName.contains(QLatin1Char('<')) || !edoName.contains(QLatin1Char('>')))
        return out;
    // The search starts at 1 so that a leading bracket alone opens no axis part; "KZ-1<1-A><2-B>"
    // gives at = 4.
    const int at = edoName.indexOf(QLatin1Char('<'), 1);
    if (at < 0)
        return out;
    out.name = edoName.left(edoName.indexOf(QLatin1Char('<')));
    out.position = edoName.mid(at);
    // Two closing brackets mean two axis parts: in "<1-A><2-B>" the first closes at 4, so the
    // blank goes in at 5.
    if (out.position.count(QLatin1Char('>')) == 2) {
        const int close = out.position.indexOf(QLatin1Char('>'), 1);
        if (close >= 0)
            out.position.insert(close + 1, QLatin1Char(' '));
    }
    return out;
}

bool isUnsetWhenMinusOne(const QString &code)
{
    static const QStringList codes = {
        QStringLiteral("LengthAdjustment"),     QStringLiteral("CoreColumnSectionWidth"),
        QStringLiteral("CoreColumnSectionHeight"), QStringLiteral("EmbedBracingWidth"),
        QStringLiteral("EmbedBracingHeight11G"), QStringLiteral("EmbedBeamHeigth"),
        QStringLiteral("Len"),                  QStringLiteral("SaddleBeamID"),
        QStringLiteral("ReinforcementAdjustLength")};
    return codes.contains(code);
}

QString formatValue(const EdoProperty &property)
{
    const QString &raw = property.value;
    QString out;
    if (property.valueType == 0) {
        out = raw;
    } else if ((property.valueType == 1 || property.valueType == 2) && !raw.isEmpty()) {
        QString inner = raw;
        if (inner.startsWith(QLatin1Char('(')) && inner.endsWith(QLatin1Char(')')))
            inner = inner.mid(1, inner.size() - 2);
        if (property.valueType == 1) {
            out = inner;
        } else {
            // Five decimals guarantee a point, so the trimming stops there and keeps the zeros of
            // a whole number: "(100)" becomes "100.00000", then "100." and "100".
            out = QString::number(inner.toDouble(), 'f', 5);
            while (out.endsWith(QLatin1Char('0')))
                out.chop(1);
            if (out.endsWith(QLatin1Char('.')))
                out.chop(1);
        }
    } else {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        out = ok ? QString::number(v, 'f', 2) : raw;
    }
    // Compares the formatted text, so "(-1)" of type 1 or 2 is blanked as well.
    if (out == QLatin1String("-1") && isUnsetWhenMinusOne(property.code))
        out.clear();
    return out;
}

QString scanPageBase(const QString &collaborationServiceUrl)
{
    QString base = collaborationServiceUrl;
    base.remove(QStringLiteral("/api/mirel-collaboration-service/v4/"));
    return base + QStringLiteral("/mirel/mirel-app/freePermission/#/TrackScan?p=");
}

QString scanText(const QString &base, const QString &projectId, const QString &trackKey, quint64 edoId,
                 const QString &uniqueKey)
{
    // The placeholder holds a semicolon too, so the later fields keep their place: project 7, id
    // 12 and key "k" give "GJ;7;null;null;12,k" after the base.
    const QString track = trackKey.isEmpty() ? QStringLiteral("null;null") : trackKey;
    return base + QStringLiteral("GJ;") + projectId + QLatin1Char(';') + track + QLatin1Char(';') +
           QString::number(edoId) + QLatin1Char(',') + uniqueKey;
}

namespace {

QString cleaned(QString text)
{
    static const QRegularExpression banned(QStringLiteral("[\\\\/:*?\"|]"));
    text.remove(banned);
    text.replace(QLatin1Char('<'), QLatin1Char('('));
    text.replace(QLatin1Char('>'), QLatin1Char(')'));
    return text;
}

} // namespace

QString labelFileName(const QString &caption, quint64 edoId)
{
    // Cleaning runs over the whole name, but ";" and "." pass, so "KZ-1<1-A>" with id 12 gives
    // "KZ-1(1-A);12.png".
    return cleaned(caption + QLatin1Char(';') + QString::number(edoId) + QStringLiteral(".png"));
}

QString folderPart(const QString &name)
{
    QString part = cleaned(name);
    // No control characters in a folder name either.
    part.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    // Tested after cleaning, because removing characters can produce these names: ".:." becomes
    // "..".
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return QString();
    return part;
}

int lineCount(const QFont &font, const QString &text, int width)
{
    if (width <= 0)
        return 1;
    const int w = QFontMetrics(font).horizontalAdvance(text + QStringLiteral("  "));
    // Rounds up: 250 pixels in a width of 100 give 2 + 1 = 3 lines, and 200 give 2.
    return w / width + (w % width ? 1 : 0);
}

} // namespace EdoPropertyText
