#include "MatterFilterData.h"

#include <KRVMessages.h>
#include <KRVCustomComboBox.h>
#include <KRVDateTimeEditEx.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QVTFilterText.h>

#include <cmath>

MatterFilterData::MatterFilterData(int kind, int type, bool component)
    : columnKind(kind), conditionType(type), componentGroup(component)
{
}

QStringList MatterFilterData::columnNames() const
{
    QStringList out;
    switch (columnKind) {
    case NamedColumn:
        out.append(fieldName);
        break;
    case ExpandColumn:
        if (!records.isEmpty())
            out.append(QStringLiteral("_%1").arg(records.first().id64()));
        break;
    case ProcedureColumns:
        for (const QVTRecord &r : records)
            out.append(QStringLiteral("_%1_%2").arg(r.id64()).arg(fieldName));
        break;
    default:
        break;
    }
    return out;
}

QString MatterFilterData::term(const QString &c) const
{
    switch (conditionType) {
    case DateRange: {
        // Both whole days are inside the range; cells carry times of day, so
        // the lower bound is the start day's midnight, taken with ">=".
        const QString from = startEdit ? startEdit->date().toString(Qt::ISODate) : QString();
        const QString to = endEdit ? endEdit->date().addDays(1).toString(Qt::ISODate) : QString();
        return QStringLiteral("((%1 < \"%3\") and (%1 >= \"%2\"))").arg(c, from, to);
    }
    case NumberCondition: {
        const QString text = textEdit ? textEdit->text() : QString();
        if (text.isEmpty())
            return QStringLiteral("( DataIsNull(%1))").arg(c);
        bool ok = false;
        double v = text.trimmed().toDouble(&ok);
        // Digits beyond the range of a double: the largest value, never a bare word.
        if (!ok || !std::isfinite(v))
            v = text.trimmed().startsWith(QLatin1Char('-')) ? -1.7976931348623157e308 : 1.7976931348623157e308;
        return QStringLiteral("(%1 = %2)").arg(c, QString::number(v, 'g', 6));
    }
    default:
        break;
    }
    if (fieldName == QLatin1String("tracker")) {
        const QString text = trackerBox ? trackerBox->currentText() : QString();
        return QStringLiteral("(%1 like %2)").arg(c, QVTFilterText::likeContains(text));
    }
    const QString text = textEdit ? textEdit->text().trimmed() : QString();
    if (text.isEmpty())
        return QStringLiteral("(%1 = %2)").arg(c, QVTFilterText::quote(QString()));
    return QStringLiteral("(%1 like %2)").arg(c, QVTFilterText::likeContains(text));
}

QString MatterFilterData::filterText() const
{
    if (!checkBox || !checkBox->isChecked())
        return QString();
    const QString joiner = columnKind == ProcedureColumns ? QStringLiteral(" or ") : QStringLiteral(" and ");
    QString out;
    const QStringList columns = columnNames();
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += joiner;
        out += term(columns[i]);
    }
    return out;
}

void MatterFilterData::slotEditStartEdit()
{
    if (!startEdit || !endEdit || startEdit->date() <= endEdit->date())
        return;
    showPrompt(tr("开始时间不能大于结束时间！"), false, nullptr);
    startEdit->setDate(endEdit->date());
}

void MatterFilterData::slotEditEndEdit()
{
    if (!startEdit || !endEdit || endEdit->date() >= startEdit->date())
        return;
    showPrompt(tr("结束时间不能小于开始时间！"), false, nullptr);
    endEdit->setDate(startEdit->date());
}
