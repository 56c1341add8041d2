/*
 * Gives the tracking dialogs their tables, free names and member look-ups, reading the tables
 * afresh at each call and keeping no cache. Most look-ups start from the current project through
 * table(), while besideRecord() starts from a record's own model. The two name makers collect the
 * names in use and leave the numbering to nextFreeName(). Nothing is reserved, so a name stays
 * free until its record is written.
 */
#include "TrackTables.h"

#include <QVTModel.h>

#include <MirelProject.h>
#include <QSet>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

namespace TrackTables {

QVTTable table(const QString &name)
{
    return MirelProject::instance()->table(name);
}

QString procedureFilter(quint64 itemId)
{
    const QString id = QVTFilterText::number(itemId);
    // arg() puts the id into both places at once; for item 7 a procedure matches when its parent,
    // or its parent's parent, is 7.
    return QStringLiteral("((parent_id = %1) or (~parent_id.parent_id = %1)) and (craft_type = 'Procedure')").arg(id);
}

QString nextFreeName(const QStringList &names, const QString &prefix, int firstNumber)
{
    QSet<int> taken;
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        // "07" or "+7" is another name than "7".
        if (ok && n > 0 && QString::number(n) == name.mid(prefix.size()))
            taken.insert(n);
    }
    // Gaps are filled: with 1, 2 and 4 taken the result ends in 3. The loop ends because the set
    // is finite.
    int n = firstNumber;
    while (taken.contains(n))
        ++n;
    return prefix + QString::number(n);
}

namespace {

QStringList names(const QVTTable &t, const QString &filter)
{
    QStringList out;
    // Without a table the list stays empty, so the callers get number 1.
    if (t.isNull())
        return out;
    const QVTRecordList list = t.createRecordList(filter);
    for (int i = 0; i < list.count(); ++i)
        out.append(list.records(i).asString(QStringLiteral("name")));
    return out;
}

} // namespace

QString nextPlanName()
{
    return nextFreeName(names(table(QStringLiteral("matter_track")), QString()), QStringLiteral("跟踪计划"));
}

QString nextExpandColumnName(quint64 itemId)
{
    const QString prefix = QStringLiteral("名称");
    const QStringList taken = names(table(QStringLiteral("matter_track_expand_column")),
                                    QStringLiteral("craft_id = %1").arg(QVTFilterText::number(itemId)));
    if (!taken.contains(prefix + QLatin1Char('1')))
        return prefix + QLatin1Char('1');
    // Number 1 is known to be taken here, so counting starts at 2: 名称1 and 名称3 give 名称2.
    return nextFreeName(taken, prefix, 2);
}

QVTTable besideRecord(const QVTRecord &record, const QString &name)
{
    const QVTTable own = record.table();
    // A detached record, or a table without a model, gives a null table, which callers have to
    // test.
    return own.isNull() || own.model().isNull() ? QVTTable() : own.model().tableByName(name, QStringLiteral("DB"));
}

QVTRecord memberByCloudId(const QString &userCloudId)
{
    const QVTTable members = table(QStringLiteral("project_member"));
    // An empty id stops here, so it cannot match a member whose user_cloud_id is empty.
    if (members.isNull() || userCloudId.isEmpty())
        return QVTRecord();
    return members.locate(QStringLiteral("user_cloud_id"), userCloudId);
}

QStringList memberNameList(const QString &memberIds)
{
    QStringList out;
    if (memberIds.isEmpty())
        return out;
    // The parts are not trimmed: "u1, u2" looks up the second id with its leading space.
    for (const QString &id : memberIds.split(QLatin1Char(','))) {
        const QVTRecord member = memberByCloudId(id);
        // Unknown ids leave no gap, so positions in the result need not match those in memberIds.
        if (!member.isNull())
            out.append(member.asString(QStringLiteral("name")));
    }
    return out;
}

QString memberNames(const QString &memberIds)
{
    return memberIds.isEmpty() ? memberIds : memberNameList(memberIds).join(QLatin1Char(','));
}

} // namespace TrackTables
