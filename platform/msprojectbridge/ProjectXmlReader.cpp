#include "ProjectXmlReader.h"

#include "ProjectTaskStorage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QVector>
#include <QXmlStreamReader>

#include <cmath>

namespace projectbridge {

namespace {

const QString kNamespace = QStringLiteral("http://schemas.microsoft.com/project");
const char kOleSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

struct XmlLink
{
    int predecessorUid = 0;
    int type = 1;
    qint64 lag = 0; // tenths of minutes
    int lagFormat = 7;
};

struct XmlTask
{
    int id = 0;
    int uid = -1;
    bool isNull = false;
    QString name;
    QString outlineNumber;
    int level = -1;
    QString start;
    QString finish;
    double durationMin = -1;
    QString actualStart;
    QString actualFinish;
    double actualDurationMin = -1;
    bool milestone = false;
    bool critical = false;
    QVector<XmlLink> links;
};

// Date and time of an ISO text "yyyy-MM-ddTHH:mm:ss" without the cost of a
// general parse; false for any other form.
bool isoParts(const QString &text, QDate *date, int *seconds)
{
    if (text.size() < 19 || text.at(4) != QLatin1Char('-') || text.at(10) != QLatin1Char('T'))
        return false;
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const ushort c = text.at(i).unicode();
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
        return false;
    *date = QDate(y, mo, d);
    *seconds = h * 3600 + mi * 60 + se;
    return date->isValid();
}

// A finish at midnight is the end of the day before.
QString finishText(const QString &start, const QString &finish)
{
    QDate fd, sd;
    int fs = 0, ss = 0;
    if (!isoParts(finish, &fd, &fs) || fs != 0)
        return finish;
    if (isoParts(start, &sd, &ss) && (fd < sd || (fd == sd && fs <= ss)))
        return finish;
    return fd.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59");
}

// Calendar days from the start's date to the finish's date, both counted.
double daysFromDates(const QString &start, const QString &finish)
{
    QDate sd, fd;
    int ss = 0, fs = 0;
    if (!isoParts(start, &sd, &ss) || !isoParts(finish, &fd, &fs))
        return 0;
    if (fd < sd || (fd == sd && fs <= ss))
        return 0;
    return double(sd.daysTo(fd) + 1);
}

QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString lagText(const XmlLink &link, double minutesPerDay)
{
    if (link.lag == 0)
        return QString();
    const bool hours = link.lagFormat == 5 || link.lagFormat == 6;
    const double minutes = double(link.lag) / 10.0;
    const double value = hours ? minutes / 60.0 : minutes / minutesPerDay;
    const QString sign = value < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return sign + number(std::fabs(value)) + (hours ? QStringLiteral("h") : QStringLiteral(" days"));
}

bool readBool(QXmlStreamReader &xml)
{
    const QString t = xml.readElementText().trimmed();
    return t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void readLink(QXmlStreamReader &xml, XmlTask &task)
{
    XmlLink link;
    bool hasUid = false;
    while (xml.readNextStartElement()) {
        const QStringRef n = xml.name();
        if (n == QLatin1String("PredecessorUID")) {
            link.predecessorUid = xml.readElementText().trimmed().toInt(&hasUid);
        } else if (n == QLatin1String("Type")) {
            link.type = xml.readElementText().trimmed().toInt();
        } else if (n == QLatin1String("LinkLag")) {
            link.lag = xml.readElementText().trimmed().toLongLong();
        } else if (n == QLatin1String("LagFormat")) {
            link.lagFormat = xml.readElementText().trimmed().toInt();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (hasUid)
        task.links.append(link);
}

XmlTask readTask(QXmlStreamReader &xml)
{
    XmlTask t;
    while (xml.readNextStartElement()) {
        const QStringRef n = xml.name();
        if (n == QLatin1String("UID"))
            t.uid = xml.readElementText().trimmed().toInt();
        else if (n == QLatin1String("ID"))
            t.id = xml.readElementText().trimmed().toInt();
        else if (n == QLatin1String("Name"))
            t.name = xml.readElementText();
        else if (n == QLatin1String("IsNull"))
            t.isNull = readBool(xml);
        else if (n == QLatin1String("OutlineNumber"))
            t.outlineNumber = xml.readElementText().trimmed();
        else if (n == QLatin1String("OutlineLevel"))
            t.level = xml.readElementText().trimmed().toInt();
        else if (n == QLatin1String("Start"))
            t.start = xml.readElementText().trimmed();
        else if (n == QLatin1String("Finish"))
            t.finish = xml.readElementText().trimmed();
        else if (n == QLatin1String("Duration"))
            t.durationMin = durationMinutes(xml.readElementText());
        else if (n == QLatin1String("ActualStart"))
            t.actualStart = xml.readElementText().trimmed();
        else if (n == QLatin1String("ActualFinish"))
            t.actualFinish = xml.readElementText().trimmed();
        else if (n == QLatin1String("ActualDuration"))
            t.actualDurationMin = durationMinutes(xml.readElementText());
        else if (n == QLatin1String("Milestone"))
            t.milestone = readBool(xml);
        else if (n == QLatin1String("Critical"))
            t.critical = readBool(xml);
        else if (n == QLatin1String("PredecessorLink"))
            readLink(xml, t);
        else
            xml.skipCurrentElement();
    }
    return t;
}

bool readDocument(QXmlStreamReader &xml, QVector<XmlTask> &tasks, double &minutesPerDay)
{
    if (!xml.readNextStartElement())
        return false;
    if (xml.name() != QLatin1String("Project") || xml.namespaceUri() != kNamespace)
        return false;
    while (xml.readNextStartElement()) {
        const QStringRef n = xml.name();
        if (n == QLatin1String("MinutesPerDay")) {
            bool ok = false;
            const double v = xml.readElementText().trimmed().toDouble(&ok);
            if (ok && v > 0)
                minutesPerDay = v;
        } else if (n == QLatin1String("Tasks")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Task"))
                    tasks.append(readTask(xml));
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

QString typeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("FF");
    case 2: return QStringLiteral("SF");
    case 3: return QStringLiteral("SS");
    default: return QString();
    }
}

QByteArray bytes(const QString &s)
{
    return s.toLocal8Bit();
}

char *textOrNull(const QString &s)
{
    return s.isEmpty() ? nullptr : duplicateText(bytes(s));
}

} // namespace

double durationMinutes(const QString &textIn)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty() || text.at(0) != QLatin1Char('P'))
        return -1;
    double minutes = 0;
    bool timePart = false;
    bool any = false;
    QString digits;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) {
            digits += c;
            continue;
        }
        if (c == QLatin1Char('T')) {
            timePart = true;
            continue;
        }
        bool ok = false;
        const double v = digits.toDouble(&ok);
        digits.clear();
        if (!ok)
            return -1;
        double unit = 0;
        switch (c.toLatin1()) {
        case 'D': unit = 1440; break;
        case 'H': unit = 60; break;
        case 'M': unit = timePart ? 1 : 43200; break;
        case 'S': unit = 1.0 / 60.0; break;
        case 'W': unit = 10080; break;
        default: return -1;
        }
        minutes += v * unit;
        any = true;
    }
    return any && digits.isEmpty() ? minutes : -1;
}

int32_t readProjectXml(const QString &path, ProjectTaskData *data)
{
    if (!data)
        return ProjectBridgeOtherFailure;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ProjectBridgeOtherFailure;
    if (file.peek(8) == QByteArray(kOleSignature, 8))
        return ProjectBridgeNotInstalled;

    QXmlStreamReader xml(&file);
    QVector<XmlTask> tasks;
    double minutesPerDay = 480;
    if (!readDocument(xml, tasks, minutesPerDay))
        return ProjectBridgeOtherFailure;

    // Outline numbers and levels of the shown tasks give the parents.
    QHash<int, int> idByUid;
    QHash<QString, int> idByOutline;
    for (const XmlTask &t : tasks) {
        const bool shown = t.uid > 0 && !t.isNull;
        idByUid.insert(t.uid, shown ? t.id : -1);
        if (shown && !t.outlineNumber.isEmpty())
            idByOutline.insert(t.outlineNumber, t.id);
    }

    allocateRecords(data, size_t(tasks.size()));
    QHash<int, int> lastIdAtLevel;
    for (const XmlTask &t : tasks) {
        ProjectTaskRecord &r = *data->last++;
        const bool shown = t.uid > 0 && !t.isNull;
        r.id = shown ? t.id : -1;
        r.uniqueId = t.uid;
        int parent = -1;
        if (!t.outlineNumber.isEmpty()) {
            const int dot = t.outlineNumber.lastIndexOf(QLatin1Char('.'));
            if (dot > 0)
                parent = idByOutline.value(t.outlineNumber.left(dot), -1);
        } else if (t.level >= 0) {
            parent = lastIdAtLevel.value(t.level - 1, -1);
        }
        if (t.level >= 0)
            lastIdAtLevel.insert(t.level, r.id);
        if (parent < 0)
            parent = -1;
        r.parentId = duplicateText(QByteArray::number(parent));
        r.name = duplicateText(bytes(t.name));
        r.isMilestone = t.milestone ? 1 : 0;
        const QString finish = finishText(t.start, t.finish);
        r.start = textOrNull(t.start);
        r.finish = textOrNull(finish);
        r.duration = t.durationMin >= 0 ? t.durationMin / minutesPerDay : daysFromDates(t.start, finish);
        const QString actualFinish = finishText(t.actualStart, t.actualFinish);
        r.actualStart = textOrNull(t.actualStart);
        r.actualFinish = textOrNull(actualFinish);
        if (t.actualDurationMin >= 0)
            r.actualDuration = t.actualDurationMin / minutesPerDay;
        else if (!t.actualStart.isEmpty() && !actualFinish.isEmpty())
            r.actualDuration = daysFromDates(t.actualStart, actualFinish);
        r.isCritical = t.critical ? 1 : 0;
        QStringList items;
        for (const XmlLink &l : t.links) {
            const int pred = idByUid.value(l.predecessorUid, -1);
            if (pred < 0)
                continue;
            const QString lag = lagText(l, minutesPerDay);
            QString type = typeText(l.type);
            if (type.isEmpty() && !lag.isEmpty())
                type = QStringLiteral("FS");
            items << QString::number(pred) + type + lag;
        }
        r.predecessors = textOrNull(items.join(QLatin1Char(',')));
    }
    return ProjectBridgeOk;
}

} // namespace projectbridge
