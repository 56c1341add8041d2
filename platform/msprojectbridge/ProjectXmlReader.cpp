/*
 * Reads the XML form of a project file into the records of a ProjectTaskData. readProjectXml()
 * first runs Reader over the whole document, which fills XmlTask and XmlCalendar objects, and then
 * turns the tasks into records: sorted by ID, with parents, day counts and predecessor texts
 * worked out. The small parsers work on spans into one shared buffer, so a span must be used
 * before the next element is read. Texts are malloc'd, and their ownership moves from the XmlTask
 * to the record. Durations missing from the file are counted from the dates by the plan's
 * calendar.
 */
#include "ProjectXmlReader.h"

#include "ProjectTaskStorage.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace projectbridge {

namespace {

// Compared with the first eight bytes of the file in readProjectXml(). The array also holds a
// closing NUL, so the length is given there as 8.
const char kOleSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The texts come from malloc and end up in records that releaseTaskData() frees with free(), so a
// Text must not use the default delete.
struct FreeText
{
    void operator()(char *p) const { std::free(p); }
};
using Text = std::unique_ptr<char, FreeText>;

// The text of one element, collected without a string of its own.
class TextBuffer
{
public:
    // Keeps the storage, so one buffer serves element after element without allocating again.
    void clear() { m_size = 0; }
    // Grows to twice what is needed: with 250 units held and 10 more to come, 260 exceeds 256 and
    // the storage becomes 520. Growing moves the units, so pointers from data() do not survive an
    // append.
    void append(const QChar *p, int n)
    {
        if (m_size + n > int(m_units.size()))
            m_units.resize(size_t(std::max(2 * (m_size + n), 256)));
        std::memcpy(static_cast<void *>(m_units.data() + m_size), p, size_t(n) * sizeof(QChar));
        m_size += n;
    }
    const QChar *data() const { return m_units.data(); }
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    std::vector<QChar> m_units = std::vector<QChar>(256);
    int m_size = 0;
};

// The buffer without the white space around it, as QString::trimmed cuts it.
struct Span
{
    // Not owned: for a span of the reader's buffer this holds until the next text is read into it.
    const QChar *p;
    int n;
    bool empty() const { return n == 0; }
    QString string() const { return QString(p, n); }
};

// A text of nothing but white space gives a span with n == 0, so callers need one test for blank
// and missing text.
Span trimmed(const TextBuffer &b)
{
    const QChar *p = b.data();
    int n = b.size();
    while (n > 0 && p->isSpace())
        ++p, --n;
    while (n > 0 && p[n - 1].isSpace())
        --n;
    return {p, n};
}

// An element name against a plain ASCII name.
template <size_t N>
bool is(const QStringRef &name, const char (&ascii)[N])
{
    // N counts the literal's closing NUL: "ID" has N = 3 and matches names of two units. The
    // length test also keeps the loop inside the name.
    if (name.size() != int(N - 1))
        return false;
    const QChar *p = name.unicode();
    for (size_t i = 0; i + 1 < N; ++i)
        if (p[i].unicode() != uchar(ascii[i]))
            return false;
    return true;
}

bool isAscii(const QChar *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i].unicode() >= 0x80)
            return false;
    return true;
}

// A malloc'd local 8-bit copy.
char *localText(const QChar *p, int n)
{
    // ASCII text skips the QString and the codec and is copied unit by unit below. An empty text
    // counts as ASCII and gives an allocated "", not null.
    if (!isAscii(p, n))
        return duplicateText(QString::fromRawData(p, n).toLocal8Bit());
    char *out = static_cast<char *>(std::malloc(size_t(n) + 1));
    if (!out)
        return nullptr;
    for (int i = 0; i < n; ++i)
        out[i] = char(p[i].unicode());
    out[n] = '\0';
    return out;
}

// A blank text becomes null, so in a record an empty date element looks the same as an absent one.
char *textOrNull(Span s)
{
    return s.empty() ? nullptr : localText(s.p, s.n);
}

char *asciiText(const char *p, size_t n)
{
    char *out = static_cast<char *>(std::malloc(n + 1));
    if (!out)
        return nullptr;
    std::memcpy(out, p, n);
    out[n] = '\0';
    return out;
}

// Plain decimal digits with an optional sign, read as QString::toLongLong
// reads them; anything else goes through it.
template <class T>
T integer(Span s, bool *ok, T (*fallback)(const QString &, bool *))
{
    // For "-12", i moves to 1 and the loop builds 12, which is negated at the end. A sign alone,
    // or an empty text, leaves fewer than one digit and goes to the fallback.
    int i = 0;
    bool negative = false;
    if (s.n > 0 && (s.p[0] == QLatin1Char('-') || s.p[0] == QLatin1Char('+')))
        negative = s.p[i++] == QLatin1Char('-');
    // Nine digits make at most 999999999, which fits an int as well as a qint64. Longer texts go
    // to Qt's own conversion, which reports overflow through ok and returns 0.
    if (s.n - i < 1 || s.n - i > 9)
        return fallback(s.string(), ok);
    qint64 v = 0;
    for (; i < s.n; ++i) {
        const ushort c = s.p[i].unicode();
        if (c < '0' || c > '9')
            return fallback(s.string(), ok);
        v = v * 10 + (c - '0');
    }
    if (ok)
        *ok = true;
    return T(negative ? -v : v);
}

int toInt(Span s, bool *ok = nullptr)
{
    return integer<int>(s, ok, [](const QString &t, bool *k) { return t.toInt(k); });
}

qint64 toInt64(Span s)
{
    return integer<qint64>(s, nullptr, [](const QString &t, bool *k) { return t.toLongLong(k); });
}

double toDouble(Span s, bool *ok)
{
    // Unsigned texts of up to nine digits take the integer path, which is exact in a double;
    // signs, fractions and exponents go through QString. Unlike in integer(), ok must not be null
    // here.
    bool plain = s.n > 0 && s.n <= 9;
    for (int i = 0; i < s.n && plain; ++i)
        plain = s.p[i].unicode() >= '0' && s.p[i].unicode() <= '9';
    if (!plain)
        return s.string().toDouble(ok);
    *ok = true;
    return double(toInt64(s));
}

// Accepts "1" and "true" in either case; other texts, the empty one included, count as false.
bool toBool(Span s)
{
    return (s.n == 1 && s.p[0] == QLatin1Char('1')) ||
           QStringView(s.p, s.n).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Minutes of one unit of an XML duration; 0 for a letter that is none.
double unitMinutes(char unit, bool timePart)
{
    // These are clock minutes, not working ones. Only 'M' depends on the 'T' before it: a month of
    // 30 * 1440 = 43200 minutes in the date part, one minute in the time part.
    switch (unit) {
    case 'D': return 1440;
    case 'H': return 60;
    case 'M': return timePart ? 1 : 43200;
    case 'S': return 1.0 / 60.0;
    case 'W': return 10080;
    default: return 0;
    }
}

// Minutes of an XML duration; -1 when it is not one.
double minutesOf(Span text)
{
    // Numbers are gathered in digits until a unit letter closes them. "PT8H30M0S" gives 8 * 60 +
    // 30 * 1 + 0 = 510. Callers read a negative result as "no duration given".
    if (text.empty() || text.p[0] != QLatin1Char('P'))
        return -1;
    // The loop below cuts each unit to a char, so a non-ASCII one could pass for another letter;
    // durationMinutes() works on QChars and takes such texts.
    if (!isAscii(text.p, text.n))
        return durationMinutes(text.string());
    double minutes = 0;
    bool timePart = false;
    bool any = false;
    char digits[64];
    int nd = 0;
    for (int i = 1; i < text.n; ++i) {
        const char c = char(text.p[i].unicode());
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
            // A number that would overflow the fixed array is handed, with the whole text, to the
            // QString form, which has no such limit.
            if (nd == int(sizeof digits))
                return durationMinutes(text.string());
            digits[nd++] = c;
            continue;
        }
        if (c == 'T') {
            timePart = true;
            continue;
        }
        double v = 0;
        bool plain = nd > 0 && nd <= 15;
        for (int k = 0; k < nd && plain; ++k)
            plain = digits[k] >= '0' && digits[k] <= '9';
        if (plain) {
            qint64 w = 0;
            for (int k = 0; k < nd; ++k)
                w = w * 10 + (digits[k] - '0');
            v = double(w);
        } else {
            bool ok = false;
            v = QString::fromLatin1(digits, nd).toDouble(&ok);
            if (!ok)
                return -1;
        }
        nd = 0;
        const double unit = unitMinutes(c, timePart);
        if (unit == 0)
            return -1;
        minutes += v * unit;
        any = true;
    }
    // "PT" has no unit at all and "PT8" leaves a number without one; both give -1.
    return any && nd == 0 ? minutes : -1;
}

// Date and time of an ISO text "yyyy-MM-ddTHH:mm:ss"; not valid for any
// other form.
struct IsoTime
{
    QDate date;
    int seconds = 0;
    bool valid = false;
};

// Expects the fields at fixed places: year at 0, month at 5, day at 8, hour at 11, minute at 14,
// second at 17. The size test comes first because it allows the reads at 4 and 10. What follows
// the 19th character does not matter.
IsoTime isoParts(const QChar *text, int size)
{
    IsoTime t;
    if (size < 19 || text[4] != QLatin1Char('-') || text[10] != QLatin1Char('T'))
        return t;
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = at; i < at + len; ++i) {
            const ushort c = text[i].unicode();
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    // num() gives -1 as soon as one character is not a digit, and the test below then returns a
    // time that is still not valid.
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
        return t;
    t.date = QDate(y, mo, d);
    t.seconds = h * 3600 + mi * 60 + se;
    // QDate rejects days that do not exist, so "2023-02-29T08:00:00" has its digits read but stays
    // not valid.
    t.valid = t.date.isValid();
    return t;
}

// A date text of a task with its parts.
struct DateText
{
    // The text goes into the record and the parsed time is used for counting. They are set
    // together and must change together; a text in another form is kept while its time is not
    // valid.
    Text text;
    IsoTime time;
    void set(Span s)
    {
        text.reset(textOrNull(s));
        time = isoParts(s.p, s.n);
    }
};

bool notAfter(const IsoTime &finish, const IsoTime &start)
{
    return finish.date < start.date || (finish.date == start.date && finish.seconds <= start.seconds);
}

// A finish at midnight is the end of the day before.
void moveMidnightFinish(const DateText &start, DateText &finish)
{
    // For example "2024-03-01T00:00:00" becomes "2024-02-29T23:59:59". Both the text and the
    // parsed time change, so the record shows the same finish that the day count uses.
    const IsoTime &f = finish.time;
    if (!f.valid || f.seconds != 0)
        return;
    // A task that starts and ends at the same midnight, as a milestone may, keeps its finish;
    // moved back, it would end before it starts.
    if (start.time.valid && notAfter(f, start.time))
        return;
    const QDate day = f.date.addDays(-1);
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    // The rewriting below puts out exactly four year digits, so years outside 1000 to 9999 are
    // formatted by QDate instead.
    if (y < 1000 || y > 9999) {
        const QString text = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59");
        finish.text.reset(localText(text.constData(), text.size()));
        finish.time = isoParts(text.constData(), text.size());
        return;
    }
    // the texts of this form are 19 characters long: rewritten in place
    if (std::strlen(finish.text.get()) != 19)
        finish.text.reset(static_cast<char *>(std::malloc(20)));
    char *out = finish.text.get();
    if (!out)
        return;
    // Fills the field from its last place backwards, which gives leading zeros: value 2 in width 2
    // is "02".
    auto digits = [](char *at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            at[i] = char('0' + value % 10);
    };
    std::memcpy(out, "0000-00-00T23:59:59", 20);
    digits(out, y, 4);
    digits(out + 5, m, 2);
    digits(out + 8, d, 2);
    finish.time.date = day;
    // This is 86399, the value that WorkCalendar::between() takes as the end of the day.
    finish.time.seconds = 23 * 3600 + 59 * 60 + 59;
}

// Working times of one day: [from, to) in seconds of the day.
using DayTimes = std::vector<std::pair<int, int>>;

int daySeconds(const DayTimes &times)
{
    int sum = 0;
    for (const auto &t : times)
        sum += t.second - t.first;
    return sum;
}

// The working time of the file's calendar: the week (Sunday first), and the
// days that differ from it.
struct WorkCalendar
{
    // An empty list is a day without work.
    DayTimes week[7];
    std::map<qint64, DayTimes> exceptions; // by Julian day

    // Qt numbers Monday 1 to Sunday 7; the remainder by 7 turns Sunday into index 0 and leaves the
    // others. An exception replaces the week's times for its day, it does not add to them.
    const DayTimes &day(const QDate &d) const
    {
        const auto e = exceptions.find(d.toJulianDay());
        return e != exceptions.end() ? e->second : week[d.dayOfWeek() % 7];
    }

    // Working seconds of the whole days from a to b, both counted (none
    // when b is before a).
    qint64 wholeDays(const QDate &a, const QDate &b) const
    {
        // Whole weeks are multiplied and the rest is walked from a. With eight hours on Monday to
        // Friday, a Monday to the Wednesday of the next week is 10 days: one week of 144000
        // seconds plus Monday to Wednesday, 86400, gives 230400. The cost does not grow with the
        // length of the plan.
        const qint64 n = a.daysTo(b) + 1;
        if (n <= 0)
            return 0;
        qint64 weekSum = 0;
        for (const DayTimes &d : week)
            weekSum += daySeconds(d);
        qint64 sum = (n / 7) * weekSum;
        // Any seven days in a row hold each weekday once, so the remaining days can be taken at
        // the start of the range instead of its end.
        for (qint64 i = 0; i < n % 7; ++i)
            sum += daySeconds(week[a.addDays(i).dayOfWeek() % 7]);
        // The sums above took these days as ordinary ones, so each exception adds its own time and
        // takes the week's back. A holiday on an eight-hour day changes the sum by -28800.
        for (auto e = exceptions.lower_bound(a.toJulianDay()); e != exceptions.end() && e->first <= b.toJulianDay(); ++e)
            sum += daySeconds(e->second) - daySeconds(week[QDate::fromJulianDay(e->first).dayOfWeek() % 7]);
        return sum;
    }

    // Working seconds of one day between two times of it.
    qint64 part(const QDate &d, int from, int to) const
    {
        // Adds up the overlap of [from, to) with each working span; max with 0 drops spans that
        // lie outside.
        qint64 sum = 0;
        for (const auto &t : day(d))
            sum += std::max(0, std::min(to, t.second) - std::max(from, t.first));
        return sum;
    }

    // Needs s before f, which daysFromDates() checks. With days of 8-12 and 13-17, Monday 08:00 to
    // Wednesday 12:00 is 28800 for Monday, 28800 for the whole Tuesday and 14400 for Wednesday,
    // 72000 in all. For neighbouring dates the middle range is empty and wholeDays() gives 0.
    qint64 between(const IsoTime &s, const IsoTime &f) const
    {
        // 23:59:59 stands for the end of the day.
        const int end = f.seconds == 86399 ? 86400 : f.seconds;
        if (s.date == f.date)
            return part(s.date, s.seconds, end);
        return part(s.date, s.seconds, 86400) + wholeDays(s.date.addDays(1), f.date.addDays(-1)) + part(f.date, 0, end);
    }
};

// Days from the start to the finish: the working time between them by the
// file's calendar in days of the plan; -1 without a calendar, where the
// caller counts by its own.
double daysFromDates(const IsoTime &s, const IsoTime &f, const WorkCalendar *calendar, double minutesPerDay)
{
    // Tested before the dates, so without a calendar the result is -1 even when the dates are
    // unusable.
    if (!calendar)
        return -1;
    if (!s.valid || !f.valid || notAfter(f, s))
        return 0;
    // From seconds to days of the plan: 72000 / 60 / 480 = 2.5.
    return double(calendar->between(s, f)) / 60.0 / minutesPerDay;
}

void appendInteger(std::string &out, int value)
{
    // A 32-bit int needs at most 11 characters with its sign, so to_chars cannot run out of room.
    char buffer[16];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(r.ptr - buffer));
}

void appendNumber(std::string &out, double value)
{
    // Whole numbers below a million are written as integers, and the bound keeps the cast to int
    // in range. Others get six significant digits: 2.5 stays "2.5", while 1000000 becomes "1e+06".
    // The caller passes the absolute value, so there is no lower bound.
    if (value == std::floor(value) && value < 1e6) {
        appendInteger(out, int(value));
        return;
    }
    out += QString::number(value, 'g', 6).toStdString();
}

struct XmlLink
{
    // The defaults stand for elements the link leaves out: type 1 is written without letters or as
    // "FS", and format 7 is working days.
    int predecessorUid = 0;
    int type = 1;
    qint64 lag = 0; // tenths of minutes
    int lagFormat = 7;
};

struct XmlTask
{
    // In uid, level and the two minute fields, -1 means "not given". For uid this must differ from
    // 0, since tasks with UID 0 are removed before the records are made.
    int id = 0;
    int uid = -1;
    bool isNull = false;
    Text name;
    std::string outlineNumber;
    int level = -1;
    DateText start;
    DateText finish;
    double durationMin = -1;
    DateText actualStart;
    DateText actualFinish;
    double actualDurationMin = -1;
    bool milestone = false;
    bool critical = false;
    QVarLengthArray<XmlLink, 4> links;
};

// The lengths of the plan's working units, in minutes.
struct PlanUnits
{
    double minutesPerDay = 480;
    double minutesPerWeek = 2400;
    double daysPerMonth = 20;
};

// The lag in the unit of its format, as the plan shows it. The link's lag
// is in tenths of minutes (working minutes unless elapsed), or tenths of a
// percent of the predecessor's duration; the estimated formats (35 to 52)
// show as their plain ones.
void appendLag(std::string &out, const XmlLink &link, const PlanUnits &units)
{
    // The shift by 32 maps 35 to 3 and 52 to 20, so one switch serves both kinds: format 39 is
    // handled as 7.
    const int format = link.lagFormat >= 35 && link.lagFormat <= 52 ? link.lagFormat - 32 : link.lagFormat;
    // A lag of 4800 in format 7 is 480 minutes and, with a day of 480, gives "+1 days". A lag of
    // -600 in format 5 is -60 minutes and gives "-1h".
    const double minutes = double(link.lag) / 10.0;
    double unit = units.minutesPerDay;
    const char *text = " days";
    switch (format) {
    case 3: unit = 1, text = " mins"; break;
    case 4: unit = 1, text = " emins"; break;
    case 5: unit = 60, text = "h"; break;
    case 6: unit = 60, text = "eh"; break;
    case 8: unit = 1440, text = " edays"; break;
    case 9: unit = units.minutesPerWeek, text = " wks"; break;
    case 10: unit = 10080, text = " ewks"; break;
    case 11: unit = units.daysPerMonth * units.minutesPerDay, text = " mons"; break;
    case 12: unit = 30 * 1440, text = " emons"; break;
    // With unit 1 the division by ten above is all a percentage needs: 500 becomes "+50%".
    case 19: unit = 1, text = "%"; break;
    case 20: unit = 1, text = "e%"; break;
    default: break; // 7, and a format the schema does not name: working days
    }
    const double value = minutes / unit;
    // The sign is written here, for zero and above as '+', because it also separates the lag from
    // the link type.
    out += value < 0 ? '-' : '+';
    appendNumber(out, std::fabs(value));
    out += text;
}

const char *typeText(int type)
{
    // Type 1 and unknown types give an empty text; the caller adds "FS" where a lag follows.
    switch (type) {
    case 0: return "FF";
    case 2: return "SF";
    case 3: return "SS";
    default: return "";
    }
}

// The shown id of each unique id (-1 for a task that is not shown or not
// there), in a plain array when the unique ids are not far apart.
class UidIndex
{
public:
    explicit UidIndex(const std::vector<XmlTask> &tasks)
    {
        int largest = 0;
        for (const XmlTask &t : tasks)
            largest = std::max(largest, t.uid);
        // Bounds the memory of the array: for 100 tasks the largest unique id may be 1424, which
        // makes 1425 entries. One task with a huge id switches to the hash instead.
        m_dense = qint64(largest) <= 4 * qint64(tasks.size()) + 1024;
        if (m_dense)
            m_ids.assign(size_t(largest) + 1, -1);
        else
            m_hash.reserve(int(tasks.size()));
        for (const XmlTask &t : tasks) {
            // Hidden tasks are stored as -1, the same answer as for an unknown id, so links to
            // them drop out. With a repeated unique id the later task wins.
            const int id = t.uid > 0 && !t.isNull ? t.id : -1;
            if (!m_dense)
                m_hash.insert(t.uid, id);
            else if (t.uid >= 0)
                m_ids[size_t(t.uid)] = id;
        }
    }
    int value(int uid) const
    {
        // Both forms answer alike: out of range in the array and absent from the hash both give
        // -1.
        if (!m_dense)
            return m_hash.value(uid, -1);
        return uid >= 0 && size_t(uid) < m_ids.size() ? m_ids[size_t(uid)] : -1;
    }

private:
    bool m_dense = false;
    std::vector<int> m_ids;
    QHash<int, int> m_hash;
};

// One calendar of the file as it stands there: the week days it names and
// its exceptions; a derived calendar takes the rest from its base.
struct XmlCalendar
{
    int uid = -1;
    int baseUid = -1;
    bool isBase = false;
    // Tells a day the calendar declares free, whose list is empty too, from a day it does not
    // mention and takes from its base.
    bool hasDay[7] = {};
    WorkCalendar own;
};

// The calendar of the plan (the project's, else the first base calendar)
// with what its bases give; none when the file names no working week.
std::unique_ptr<WorkCalendar> planCalendar(const std::vector<XmlCalendar> &calendars, int projectUid)
{
    auto find = [&](int uid) -> const XmlCalendar * {
        for (const XmlCalendar &c : calendars)
            if (c.uid == uid)
                return &c;
        return nullptr;
    };
    const XmlCalendar *chosen = find(projectUid);
    for (size_t i = 0; !chosen && i < calendars.size(); ++i)
        if (calendars[i].isBase)
            chosen = &calendars[i];
    std::vector<const XmlCalendar *> chain; // the chosen one first
    // Follows the base calendars until one names itself, names a missing one or repeats, or until
    // the chain holds 16. Without these stops two calendars that name each other would loop
    // forever.
    for (const XmlCalendar *c = chosen; c && chain.size() < 16; c = c->baseUid == c->uid ? nullptr : find(c->baseUid)) {
        if (std::find(chain.begin(), chain.end(), c) != chain.end())
            break;
        chain.push_back(c);
    }
    auto out = std::make_unique<WorkCalendar>();
    bool any = false;
    // For each weekday the first calendar in the chain that names it decides, so a derived
    // calendar overrides its base. A day that none names stays free.
    for (int d = 0; d < 7; ++d) {
        for (const XmlCalendar *c : chain) {
            if (c->hasDay[d]) {
                out->week[d] = c->own.week[d];
                any = true;
                break;
            }
        }
    }
    // Walked from the farthest base to the chosen calendar, so that on the same day the nearer
    // calendar's exception overwrites the base's.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c)
        for (const auto &e : (*c)->own.exceptions)
            out->exceptions[e.first] = e.second;
    // Exceptions alone do not make a calendar. With null, daysFromDates() returns -1 and the
    // record keeps a negative duration.
    return any ? std::move(out) : nullptr;
}

// Seconds of the day of a time "HH:mm:ss"; -1 for another text.
int secondsOfDay(Span s)
{
    // The length test covers the five characters of "HH:mm"; the seconds are read only when the
    // text is long enough and default to 0.
    if (s.n < 5 || s.p[2] != QLatin1Char(':'))
        return -1;
    auto two = [&](int at) {
        const ushort a = s.p[at].unicode(), b = s.p[at + 1].unicode();
        return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
    };
    const int h = two(0), m = two(3), sec = s.n >= 8 && s.p[5] == QLatin1Char(':') ? two(6) : 0;
    if (h < 0 || h > 24 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return -1;
    // Hour 24 is let through for "24:00:00", which is 86400; the minimum keeps "24:30:00" at the
    // end of the day as well.
    return std::min(86400, h * 3600 + m * 60 + sec);
}

// The reader of one document: every element's text is read straight from
// the stream's tokens, as QXmlStreamReader::readElementText would give it.
class Reader
{
public:
    // The device is only borrowed and must stay open until read() is done.
    explicit Reader(QIODevice *device) : xml(device) {}

    bool read(std::vector<XmlTask> &tasks, double &minutesPerDay)
    {
        if (!xml.readNextStartElement())
            return false;
        if (!is(xml.name(), "Project") ||
            xml.namespaceUri() != QLatin1String("http://schemas.microsoft.com/project"))
            return false;
        while (xml.readNextStartElement()) {
            const QStringRef n = xml.name();
            if (is(n, "MinutesPerDay")) {
                // When readText() fails it leaves an error in xml, so breaking out ends in the
                // false returned at the bottom.
                if (!readText())
                    break;
                // A day of less than a minute or more than 1440 minutes is
                // no calendar's: the lengths it would give are unknown (NaN),
                // which the importer refuses, naming the task.
                const Span text = trimmed(buffer);
                bool ok = false;
                const double v = toDouble(text, &ok);
                if (ok && std::isfinite(v) && v >= 1 && v <= 1440)
                    minutesPerDay = v;
                else if (!text.empty())
                    minutesPerDay = std::numeric_limits<double>::quiet_NaN();
            } else if (is(n, "MinutesPerWeek") || is(n, "DaysPerMonth")) {
                // Chosen before the text is read: n refers to the stream reader's own data, which
                // may change with the next token.
                double &unit = is(n, "MinutesPerWeek") ? units.minutesPerWeek : units.daysPerMonth;
                if (!readText())
                    break;
                bool ok = false;
                const double v = toDouble(trimmed(buffer), &ok);
                // Unlike a bad day length, an unusable value here leaves the default of 2400
                // minutes or 20 days.
                if (ok && std::isfinite(v) && v > 0)
                    unit = v;
            } else if (is(n, "CalendarUID")) {
                if (!readText())
                    break;
                projectCalendar = toInt(trimmed(buffer));
            } else if (is(n, "Calendars")) {
                while (xml.readNextStartElement()) {
                    if (is(xml.name(), "Calendar")) {
                        calendars.emplace_back();
                        readCalendar(calendars.back());
                    } else {
                        xml.skipCurrentElement();
                    }
                }
            } else if (is(n, "Tasks")) {
                while (xml.readNextStartElement()) {
                    if (is(xml.name(), "Task")) {
                        tasks.emplace_back();
                        readTask(tasks.back());
                    } else {
                        xml.skipCurrentElement();
                    }
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        return !xml.hasError();
    }

    PlanUnits units; // but the day's minutes, which read() gives
    std::vector<XmlCalendar> calendars;
    int projectCalendar = -1;

private:
    // The text of the current element into the buffer; false (and the
    // reader's error) when an element is met inside it.
    bool readText()
    {
        // Expects the reader at a start element and leaves it at the matching end element, which
        // is where the callers' readNextStartElement() loops go on.
        buffer.clear();
        for (;;) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference: {
                const QStringRef t = xml.text();
                // One text can arrive in several tokens, for example around a comment or an
                // entity, so the pieces are joined.
                buffer.append(t.unicode(), t.size());
                break;
            }
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::ProcessingInstruction:
            case QXmlStreamReader::Comment:
                break;
            default:
                // Raised only when no error is set yet, so that a parse error from the stream
                // itself is kept.
                if (!xml.hasError())
                    xml.raiseError(QStringLiteral("Expected character data."));
                return false;
            }
        }
    }

    // The texts of the two named children of the current element, each to
    // take with whether it is the first one.
    template <size_t A, size_t B, class Take>
    void readPair(const char (&first)[A], const char (&second)[B], Take take)
    {
        while (xml.readNextStartElement()) {
            const bool isFirst = is(xml.name(), first);
            if (!isFirst && !is(xml.name(), second)) {
                xml.skipCurrentElement();
                continue;
            }
            // Returning without a result is enough: with the error set, readNextStartElement()
            // gives false in the loops above, and read() reports the failure.
            if (!readText())
                return;
            // The span lies in the shared buffer, so take must use it up before it returns.
            take(isFirst, trimmed(buffer));
        }
    }

    // A TimePeriod: its first and last day (an end at midnight ends the
    // day before).
    void readPeriod(QDate &from, QDate &to)
    {
        // A period to "2024-12-26T00:00:00" ends on the 25th, one to "2024-12-26T23:59:00" on the
        // 26th. An unreadable text gives an invalid date, for which readDay() drops the period.
        readPair("FromDate", "ToDate", [&](bool first, Span s) {
            const IsoTime t = isoParts(s.p, s.n);
            if (first)
                from = t.valid ? t.date : QDate();
            else
                to = !t.valid ? QDate() : t.seconds == 0 ? t.date.addDays(-1) : t.date;
        });
    }

    void readWorkingTimes(DayTimes &times)
    {
        while (xml.readNextStartElement()) {
            if (!is(xml.name(), "WorkingTime")) {
                xml.skipCurrentElement();
                continue;
            }
            int from = -1, to = -1;
            readPair("FromTime", "ToTime", [&](bool first, Span s) { (first ? from : to) = secondsOfDay(s); });
            // A span with a missing or unreadable time still holds -1 and is left out.
            if (from >= 0 && to >= 0) {
                if (to <= from) // a time span up to midnight ends at 00:00:00
                    to = 86400;
                times.emplace_back(from, to);
            }
        }
    }

    // A WeekDay (DayType 1 Sunday to 7 Saturday, 0 an exception over its
    // TimePeriod) or an Exception (over its TimePeriod; only the daily kind,
    // Type 1, is a plain run of days).
    void readDay(XmlCalendar &c, bool exception)
    {
        // A WeekDay without a DayType keeps -1 and matches neither branch at the end, so it is
        // dropped. An Exception starts as day type 0 and kind 1 and needs neither element.
        int dayType = exception ? 0 : -1, kind = 1;
        bool working = false;
        DayTimes times;
        QDate from, to;
        while (xml.readNextStartElement()) {
            const QStringRef n = xml.name();
            if (is(n, "WorkingTimes")) {
                readWorkingTimes(times);
            } else if (is(n, "TimePeriod")) {
                readPeriod(from, to);
            } else if (is(n, "DayType") || is(n, "DayWorking") || (exception && is(n, "Type"))) {
                // Turned into flags before readText() moves the reader on, since n refers to the
                // reader's data.
                const bool isType = is(n, "DayType"), isKind = is(n, "Type");
                if (!readText())
                    return;
                const Span s = trimmed(buffer);
                if (isType)
                    dayType = toInt(s);
                else if (isKind)
                    kind = toInt(s);
                else
                    working = toBool(s);
            } else {
                xml.skipCurrentElement();
            }
        }
        // A day that is not working loses the times it may list; the empty list then counts as
        // zero seconds.
        if (!working)
            times.clear();
        else if (times.empty()) // a working day without times: the standard day
            times = {{8 * 3600, 12 * 3600}, {13 * 3600, 17 * 3600}};
        if (dayType >= 1 && dayType <= 7) {
            // Set for a free day too, so that it overrides a working day of the base calendar.
            c.hasDay[dayType - 1] = true;
            c.own.week[dayType - 1] = times;
        } else if (dayType == 0 && kind == 1 && from.isValid() && to.isValid() && from.daysTo(to) < 40000) {
            // Stores one entry for each day of the period. The limit above keeps a period to at
            // most 40000 entries; a period that ends before it starts stores nothing.
            for (QDate d = from; d <= to; d = d.addDays(1))
                c.own.exceptions[d.toJulianDay()] = times;
        }
    }

    void readCalendar(XmlCalendar &c)
    {
        while (xml.readNextStartElement()) {
            const QStringRef n = xml.name();
            if (is(n, "WeekDays") || is(n, "Exceptions")) {
                const bool exceptions = is(n, "Exceptions");
                while (xml.readNextStartElement()) {
                    if (exceptions ? is(xml.name(), "Exception") : is(xml.name(), "WeekDay"))
                        readDay(c, exceptions);
                    else
                        xml.skipCurrentElement();
                }
            } else if (is(n, "UID") || is(n, "BaseCalendarUID") || is(n, "IsBaseCalendar")) {
                // The element is noted as a number before its text is read, because n may not
                // survive the reading.
                const int field = is(n, "UID") ? 0 : is(n, "BaseCalendarUID") ? 1 : 2;
                if (!readText())
                    return;
                const Span s = trimmed(buffer);
                if (field == 0)
                    c.uid = toInt(s);
                else if (field == 1)
                    c.baseUid = toInt(s);
                else
                    c.isBase = toBool(s);
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    void readLink(XmlTask &task)
    {
        XmlLink link;
        bool hasUid = false;
        while (xml.readNextStartElement()) {
            const QStringRef n = xml.name();
            int field = 0;
            if (is(n, "PredecessorUID"))
                field = 1;
            else if (is(n, "Type"))
                field = 2;
            else if (is(n, "LinkLag"))
                field = 3;
            else if (is(n, "LagFormat"))
                field = 4;
            if (!field) {
                xml.skipCurrentElement();
                continue;
            }
            if (!readText())
                return;
            const Span s = trimmed(buffer);
            switch (field) {
            case 1: link.predecessorUid = toInt(s, &hasUid); break;
            case 2: link.type = toInt(s); break;
            case 3: link.lag = toInt64(s); break;
            default: link.lagFormat = toInt(s); break;
            }
        }
        // Without a readable PredecessorUID the link has no target and is dropped; the other
        // elements are optional.
        if (hasUid)
            task.links.append(link);
    }

    enum Field { Other, Uid, Id, Name, IsNull, Outline, Level, Start, Finish, Duration, ActualStart, ActualFinish,
                 ActualDuration, Milestone, Critical, Link };

    // The length is compared first, so a name needs at most two full comparisons. A new element
    // name must go under its own length or it is skipped as Other.
    static Field fieldOf(const QStringRef &n)
    {
        switch (n.size()) {
        case 2: return is(n, "ID") ? Id : Other;
        case 3: return is(n, "UID") ? Uid : Other;
        case 4: return is(n, "Name") ? Name : Other;
        case 5: return is(n, "Start") ? Start : Other;
        case 6: return is(n, "IsNull") ? IsNull : is(n, "Finish") ? Finish : Other;
        case 8: return is(n, "Duration") ? Duration : is(n, "Critical") ? Critical : Other;
        case 9: return is(n, "Milestone") ? Milestone : Other;
        case 11: return is(n, "ActualStart") ? ActualStart : Other;
        case 12:
            return is(n, "OutlineLevel") ? Level : is(n, "ActualFinish") ? ActualFinish : Other;
        case 13: return is(n, "OutlineNumber") ? Outline : Other;
        case 14: return is(n, "ActualDuration") ? ActualDuration : Other;
        case 15: return is(n, "PredecessorLink") ? Link : Other;
        default: return Other;
        }
    }

    void readTask(XmlTask &t)
    {
        while (xml.readNextStartElement()) {
            const Field f = fieldOf(xml.name());
            if (f == Other) {
                xml.skipCurrentElement();
                continue;
            }
            // A PredecessorLink holds child elements, on which readText() would raise an error, so
            // it is handled before the common text reading.
            if (f == Link) {
                readLink(t);
                continue;
            }
            if (!readText())
                return;
            const Span s = trimmed(buffer);
            switch (f) {
            case Uid: t.uid = toInt(s); break;
            case Id: t.id = toInt(s); break;
            // The name comes from the untrimmed buffer, so blanks around it are kept; an empty
            // element gives null.
            case Name: t.name.reset(buffer.empty() ? nullptr : localText(buffer.data(), buffer.size())); break;
            case IsNull: t.isNull = toBool(s); break;
            case Outline:
                if (isAscii(s.p, s.n)) {
                    t.outlineNumber.resize(size_t(s.n));
                    for (int i = 0; i < s.n; ++i)
                        t.outlineNumber[size_t(i)] = char(s.p[i].unicode());
                } else {
                    t.outlineNumber = s.string().toStdString();
                }
                break;
            case Level: t.level = toInt(s); break;
            case Start: t.start.set(s); break;
            case Finish: t.finish.set(s); break;
            // An unreadable duration gives -1, the same as a missing one, and readProjectXml()
            // then counts from the dates.
            case Duration: t.durationMin = minutesOf(s); break;
            case ActualStart: t.actualStart.set(s); break;
            case ActualFinish: t.actualFinish.set(s); break;
            case ActualDuration: t.actualDurationMin = minutesOf(s); break;
            case Milestone: t.milestone = toBool(s); break;
            case Critical: t.critical = toBool(s); break;
            default: break;
            }
        }
    }

    QXmlStreamReader xml;
    TextBuffer buffer;
};

} // namespace

// The QString form of minutesOf(), which falls back on it for non-ASCII texts and very long
// numbers, so both must follow the same rules. "P1DT2H" gives 1440 + 120 = 1560.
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
        // toLatin1() gives 0 for a character outside Latin-1, which is no unit, so such a text
        // ends in -1.
        const double unit = unitMinutes(c.toLatin1(), timePart);
        if (!ok || unit == 0)
            return -1;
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
    // peek() does not move the file position, so the XML reader still starts at the first byte. A
    // file shorter than eight bytes simply does not match.
    if (file.peek(8) == QByteArray(kOleSignature, 8))
        return ProjectBridgeNotInstalled;

    std::vector<XmlTask> tasks;
    // A guess at the task count, one for each 512 bytes, held between 16 and 1048576: a file of 1
    // MiB reserves 2048. It only saves reallocations; the vector still grows as needed.
    tasks.reserve(size_t(qBound<qint64>(16, file.size() / 512, 1 << 20)));
    double minutesPerDay = 480;
    Reader reader(&file);
    if (!reader.read(tasks, minutesPerDay))
        return ProjectBridgeOtherFailure;
    PlanUnits units = reader.units;
    // The day's length comes back through its own argument and is put in here, so lags and
    // durations use the same day.
    units.minutesPerDay = minutesPerDay;
    const std::unique_ptr<WorkCalendar> calendar = planCalendar(reader.calendars, reader.projectCalendar);
    // The project's summary task (UID 0) is no row of the plan: the records
    // are the plan's lines in the order of their IDs, as its predecessor
    // texts count them.
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const XmlTask &t) { return t.uid == 0; }), tasks.end());
    const auto byId = [](const XmlTask &a, const XmlTask &b) { return a.id < b.id; };
    // The stable sort keeps tasks with equal IDs in file order; a file already in order skips it.
    if (!std::is_sorted(tasks.begin(), tasks.end(), byId))
        std::stable_sort(tasks.begin(), tasks.end(), byId);

    // Outline numbers and levels of the shown tasks give the parents.
    UidIndex idByUid(tasks);
    std::unordered_map<std::string, int> idByOutline;
    idByOutline.reserve(tasks.size());
    for (const XmlTask &t : tasks) {
        // Only tasks with a positive UID that are not marked null can be parents. With a repeated
        // outline number the later task wins.
        const bool shown = t.uid > 0 && !t.isNull;
        if (shown && !t.outlineNumber.empty())
            idByOutline[t.outlineNumber] = t.id;
    }

    // Done only after the document has been read, so the failures above leave data untouched. The
    // capacity is exactly the number of tasks, and the loop moves last on by one for each.
    allocateRecords(data, tasks.size());
    QHash<int, int> lastIdAtLevel;
    std::string items;
    std::string parentOutline;
    for (XmlTask &t : tasks) {
        ProjectTaskRecord &r = *data->last++;
        const bool shown = t.uid > 0 && !t.isNull;
        // A negative id marks a record the other side skips; hidden tasks still take up a record.
        r.id = shown ? t.id : -1;
        r.uniqueId = t.uid;
        int parent = -1;
        if (!t.outlineNumber.empty()) {
            // The parent of "1.2.3" is the task numbered "1.2". A number without a dot is at the
            // top, and a parent that is hidden or missing also gives -1.
            const size_t dot = t.outlineNumber.rfind('.');
            if (dot != std::string::npos && dot > 0) {
                parentOutline.assign(t.outlineNumber, 0, dot);
                const auto found = idByOutline.find(parentOutline);
                parent = found == idByOutline.end() ? -1 : found->second;
            }
        } else if (t.level >= 0) {
            // Without an outline number the parent is the last task seen one level up, which works
            // because the tasks are in ID order.
            parent = lastIdAtLevel.value(t.level - 1, -1);
        }
        // Noted for tasks with an outline number as well, so files that mix both forms still find
        // their parents. A hidden task notes -1, and children looked up by level after it go to
        // the top.
        if (t.level >= 0)
            lastIdAtLevel.insert(t.level, r.id);
        if (parent < 0)
            parent = -1;
        items.clear();
        appendInteger(items, parent);
        // Written even at the top, where the text is "-1".
        r.parentId = asciiText(items.data(), items.size());
        // release() hands the text to the record; from here releaseTaskData() must free it.
        r.name = t.name.release();
        r.isMilestone = t.milestone ? 1 : 0;
        // Must come before the duration is counted and before the texts are released, since it
        // changes both the time and the text of the finish.
        moveMidnightFinish(t.start, t.finish);
        // The file's own duration wins: "PT16H" is 960 minutes and, with a day of 480, gives 2
        // days. A missing one is counted from the dates.
        r.duration = t.durationMin >= 0 ? t.durationMin / minutesPerDay
                                        : daysFromDates(t.start.time, t.finish.time, calendar.get(), minutesPerDay);
        moveMidnightFinish(t.actualStart, t.actualFinish);
        // If neither case applies, the value stays 0 from the zeroed storage: without both actual
        // dates there is nothing to count.
        if (t.actualDurationMin >= 0)
            r.actualDuration = t.actualDurationMin / minutesPerDay;
        else if (t.actualStart.text && t.actualFinish.text)
            r.actualDuration = daysFromDates(t.actualStart.time, t.actualFinish.time, calendar.get(), minutesPerDay);
        r.start = t.start.text.release();
        r.finish = t.finish.text.release();
        r.actualStart = t.actualStart.text.release();
        r.actualFinish = t.actualFinish.text.release();
        r.isCritical = t.critical ? 1 : 0;
        items.clear();
        for (const XmlLink &l : t.links) {
            // The file links by unique id while the text shows task IDs. Links to hidden or
            // unknown tasks are left out.
            const int pred = idByUid.value(l.predecessorUid);
            if (pred < 0)
                continue;
            if (!items.empty())
                items += ',';
            appendInteger(items, pred);
            const char *type = typeText(l.type);
            // "FS" is written only when a lag follows, so a plain link is the bare number: three
            // links may read "3,5SS,7FS+1 days".
            if (!*type && l.lag != 0)
                type = "FS";
            items += type;
            if (l.lag != 0)
                appendLag(items, l, units);
        }
        // Null when no link is left.
        r.predecessors = items.empty() ? nullptr : asciiText(items.data(), items.size());
    }
    return ProjectBridgeOk;
}

} // namespace projectbridge
