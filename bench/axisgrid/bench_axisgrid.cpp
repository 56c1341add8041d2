// Prints the figures the description parser is judged by: the time to
// parse generated descriptions in the mix a project holds (nets of 20-60
// axes with auxiliary axes of every code, QLM and Revit bodies) as a ratio
// to a hand loop that only splits the same texts at their separators and
// converts the same numbers with std::from_chars; and the parser's peak heap
// as a ratio to the bytes of the text: per text (the records released one by
// one) and over a load that keeps every record.
//   bench_axisgrid [descriptions]
#include "BenchTiming.h"
#include "AxisEdoInfo.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Heap accounting: every allocation of the process, Qt's included, passes
// through these while counting is on.
extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_realloc(void *, size_t);
void *__libc_calloc(size_t, size_t);
}

namespace {

bool g_counting = false;
long long g_current = 0, g_peak = 0;

void added(void *p)
{
    if (!p || !g_counting) return;
    g_current += (long long)malloc_usable_size(p);
    g_peak = std::max(g_peak, g_current);
}

void removed(void *p)
{
    if (p && g_counting) g_current -= (long long)malloc_usable_size(p);
}

} // namespace

extern "C" {
void *malloc(size_t n)
{
    void *p = __libc_malloc(n);
    added(p);
    return p;
}
void free(void *p)
{
    removed(p);
    __libc_free(p);
}
void *calloc(size_t a, size_t b)
{
    void *p = __libc_calloc(a, b);
    added(p);
    return p;
}
void *realloc(void *p, size_t n)
{
    const long long old = p ? (long long)malloc_usable_size(p) : 0;
    void *q = __libc_realloc(p, n);
    if (g_counting && (q || n == 0)) {
        g_current += (q ? (long long)malloc_usable_size(q) : 0) - old;
        g_peak = std::max(g_peak, g_current);
    }
    return q;
}
}

namespace {

using Clock = std::chrono::steady_clock;
using ZYVAxisNet::AxisEdoInfo;

std::string num(std::mt19937_64 &rng, int lo, int hi) { return std::to_string(lo + int(rng() % unsigned(hi - lo + 1))); }

std::string label(int side, int k)
{
    if (side % 2 == 0) return std::to_string(k + 1);
    std::string s(1, char('A' + k % 26));
    if (k >= 26) s += std::to_string(k / 26);
    return s;
}

const char *const kWords[] = {"line", "ltACSArc", "ltCSArc", "ltACLArc", "ltCLArc"};

std::string auxAxis(std::mt19937_64 &rng, int code)
{
    std::string item0;
    switch (code) {
    case 1: item0 = "平行辅助轴 偏移值: " + num(rng, -3000, 3000) + " ; GridID: " + num(rng, 1, 9999) + " Type: " + num(rng, 0, 3) + " Index: " + num(rng, -1, 30); break;
    case 2: item0 = "点角辅助轴\n 基准点坐标: (" + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + ")\n 角度: " + num(rng, 0, 359); break;
    case 3: item0 = "两角辅助轴\n说明\n 基准点坐标: (" + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + ")\n 角度: " + num(rng, 0, 359) + " ; GridID: " + num(rng, 1, 9999) + " Type: 1 Index: " + num(rng, -1, 20); break;
    case 4: item0 = "旋转辅助轴\na\nb\n 角度: " + num(rng, 0, 359) + " ; GridID: " + num(rng, 1, 9999) + " Type: 2 Index: " + num(rng, 0, 20); break;
    default: break;
    }
    const std::string x1 = num(rng, 0, 60000), y1 = num(rng, 0, 60000), x2 = num(rng, 0, 60000), y2 = num(rng, 0, 60000);
    return item0 + ":::" + std::to_string(code) + ":::F" + num(rng, 1, 99) + "," + num(rng, 0, 3) + ",((" + x1 + "," + y1 +
           ");(" + x2 + "," + y2 + ")):::(" + x1 + "," + y1 + "," + x2 + "," + y2 + "," + num(rng, 5000, 40000) + "," +
           kWords[rng() % 5] + ")";
}

std::string directionNet(std::mt19937_64 &rng)
{
    const int axes = 20 + int(rng() % 41);
    const int type = int(rng() % 3) == 0 ? 1 : int(rng() % 2) * 7;
    const int perSide[4] = {axes / 4, axes / 4, axes / 4, axes - 3 * (axes / 4)};
    std::string header = "Type=" + std::to_string(type) + "\nIPX=" + num(rng, 0, 9000) + "\nIPY=" + num(rng, 0, 9000) +
                         "\nName=轴网" + num(rng, 1, 99) + "\nCrossAngle=90\nClockWise=0";
    const char *keys[4] = {"SKJ", "XKJ", "ZJS", "YJS"};
    std::string entries;
    for (int side = 0; side < 4; ++side) {
        header += std::string("\n") + keys[side] + "=";
        for (int k = 0; k < perSide[side]; ++k) {
            header += label(side, k) + ",2";
            if (k + 1 < perSide[side]) header += "," + num(rng, 3000, 9000) + ",";
        }
        for (int k = 0; k < perSide[side]; ++k) {
            const std::string a = num(rng, 0, 60000), b = num(rng, 0, 60000);
            if (!entries.empty()) entries += "|";
            entries += label(side, k) + "," + num(rng, 1, 3) + ",((" + a + ",0);(" + a + "," + b + "))";
        }
    }
    std::string text = header + "<*&*>" + entries + ":::" + num(rng, 0, 9000) + "," + num(rng, 0, 9000) + ",0:::0,0:::0.5:::true";
    const unsigned extra = unsigned(rng() % 4);
    if (extra >= 1) {
        text += "<*&*>";
        for (int k = 0; k < 2 + int(rng() % 3); ++k) {
            static const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12};
            if (k) text += "<*@*>";
            text += auxAxis(rng, codes[rng() % 11]);
        }
    }
    if (extra >= 3) {
        text += "<*&*>";
        for (int k = 0; k < 3; ++k) {
            if (k) text += "<*@*>";
            text += auxAxis(rng, 9 + int(rng() % 3) * (k ? 1 : 0));
        }
    }
    return text;
}

std::string curveText(std::mt19937_64 &rng)
{
    if (rng() % 3)
        return "{Line2d," + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "}";
    return "{Arc2d," + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "," + num(rng, 1000, 30000) + ",0.25,1.75}";
}

std::string qlmDescription(std::mt19937_64 &rng)
{
    std::string m;
    for (int k = 0; k < 16; ++k) m += (k % 5 == 0 ? "1" : "0") + std::string(",");
    const int n = 1 + int(rng() % 4);
    std::string list = std::to_string(n) + "(";
    for (int k = 0; k < n; ++k) list += curveText(rng);
    return num(rng, 0, 9) + ":::QLM轴" + num(rng, 1, 99) + ":::" + num(rng, 0, 3) + ":::" + curveText(rng) + ":::" + m +
           ":::0:::" + list + ":::1," + curveText(rng) + ":::1:::0";
}

std::string qlmBody(std::mt19937_64 &rng)
{
    std::string groups;
    for (int g = 0; g < 4; ++g) {
        if (g) groups += "###";
        for (int k = 0; k < 5 + int(rng() % 10); ++k) {
            if (k) groups += "|";
            groups += label(g, k) + ";" + num(rng, 3000, 9000) + ";1;3;2;" + num(rng, 0, 60000) + "," + num(rng, 0, 60000) +
                      ",;" + curveText(rng) + ";1(" + curveText(rng) + ")";
        }
    }
    std::string m;
    for (int k = 0; k < 16; ++k) m += (k % 5 == 0 ? "1" : "0") + std::string(",");
    return "Name=QLM\nIPX=0\nIPY=0<*&*>qlm:::" + num(rng, 3, 4) + ":::1:::0:::" + groups + ":::" + m + ":::end";
}

std::string revitNet(std::mt19937_64 &rng)
{
    std::string body = "revit";
    for (int k = 0; k < 20 + int(rng() % 41); ++k)
        body += "& grid" + std::to_string(k) + ":::Grid:::" + label(k % 2, k) + "," + num(rng, 0, 3) + ",(" + num(rng, 0, 9) + "," +
                num(rng, 0, 9) + "):::(" + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "," + num(rng, 0, 60000) + "," +
                num(rng, 0, 60000) + ",0,line) ";
    return "Type=5\nName=Revit<*&*>" + body;
}

// The form of the i-th generated text: 0 direction net, 1 auxiliary axis,
// 2 QLM description, 3 QLM body, 4 Revit net.
int formOf(size_t i)
{
    const size_t k = i % 20;
    return k < 10 ? 0 : k < 14 ? 1 : k < 16 ? 2 : k < 17 ? 3 : 4;
}

std::vector<QString> generate(size_t count)
{
    std::mt19937_64 rng(68);
    // The texts are made first and stored after, so that the building's
    // temporaries leave no holes between them in the heap.
    std::vector<std::string> made;
    made.reserve(count);
    static const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12};
    for (size_t i = 0; i < count; ++i) {
        std::string t;
        switch (formOf(i)) {
        case 0: t = directionNet(rng); break;
        case 1: t = auxAxis(rng, codes[rng() % 11]); break;
        case 2: t = qlmDescription(rng); break;
        case 3: t = qlmBody(rng); break;
        default: t = revitNet(rng); break;
        }
        made.push_back(std::move(t));
    }
    std::vector<QString> out;
    out.reserve(count);
    for (const std::string &t : made) out.push_back(QString::fromStdString(t));
    made.clear();
    made.shrink_to_fit();
    malloc_trim(0);
    return out;
}

// The hand loop: the same texts in UTF-8, split at every separator of the
// format, level by level, and every piece that starts like a number read
// with from_chars.
const std::string_view kSeparators[] = {"<*&*>", "<*@*>", ":::", "\n", "###", "|", "&", ";", ",", "="};

void splitAndConvert(std::string_view text, size_t level, double &sum)
{
    if (level == std::size(kSeparators)) {
        while (!text.empty() && (text.front() == '(' || text.front() == '{' || text.front() == ' ')) text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || (text.front() >= '0' && text.front() <= '9'))) {
            double v = 0;
            std::from_chars(text.data(), text.data() + text.size(), v);
            sum += v;
        }
        return;
    }
    const std::string_view sep = kSeparators[level];
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find(sep, pos);
        splitAndConvert(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos), level + 1, sum);
        if (at == std::string_view::npos) break;
        pos = at + sep.size();
    }
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

} // namespace

int main(int argc, char **argv)
{
    const size_t count = argc > 1 ? size_t(std::max(1000, std::atoi(argv[1]))) : 100000;
    const std::vector<QString> texts = generate(count);
    size_t chars = 0;
    for (const auto &t : texts) chars += size_t(t.size());
    std::printf("axis-net description bench: %zu descriptions, %.1f MB of text (UTF-16)\n", count, 2.0 * double(chars) / 1e6);

    // The two sides alternate chunk by chunk, so that both meet the same load
    // of a shared machine; each side is judged on its first round and warm
    // (the median of the four rounds after it).
    constexpr size_t kChunk = 250;
    benchtiming::Rounds parseRounds, loopRounds;
    double sink = 0;
    for (int round = 0; round < 5; ++round) {
        double parse = 0, loop = 0;
        for (size_t first = 0; first < texts.size(); first += kChunk) {
            const size_t last = std::min(texts.size(), first + kChunk);
            auto parseChunk = [&] {
                const auto t0 = Clock::now();
                for (size_t i = first; i < last; ++i) {
                    vgx::CRefPtr<AxisEdoInfo> r(new AxisEdoInfo);
                    r->ParseContent(texts[i]);
                    sink += double(r->netKind);
                }
                return seconds(t0, Clock::now());
            };
            auto loopChunk = [&] {
                const auto t0 = Clock::now();
                for (size_t i = first; i < last; ++i) {
                    const QByteArray utf8 = texts[i].toUtf8();
                    splitAndConvert(std::string_view(utf8.constData(), size_t(utf8.size())), 0, sink);
                }
                return seconds(t0, Clock::now());
            };
            // Which side goes first (and finds the chunk in the cache)
            // alternates too.
            if ((first / kChunk) % 2 == 0) {
                parse += parseChunk();
                loop += loopChunk();
            } else {
                loop += loopChunk();
                parse += parseChunk();
            }
        }
        parseRounds.add(parse * 1e3);
        loopRounds.add(loop * 1e3);
    }

    // Heap per text: the peak while it is parsed, and what the record keeps.
    double worstPeak = 0, worstTransient = 0;
    long long sumPeak = 0, sumTransient = 0, sumBytes = 0;
    // Per form of text: the bytes of the texts and what their records keep.
    const char *const formNames[] = {"direction nets", "auxiliary axes", "QLM descriptions", "QLM bodies", "Revit nets"};
    long long formBytes[5] = {}, formKept[5] = {}, formPeak[5] = {};
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString &t = texts[i];
        const long long bytes = 2LL * t.size();
        vgx::CRefPtr<AxisEdoInfo> r;
        g_current = g_peak = 0;
        g_counting = true;
        r = new AxisEdoInfo;
        r->ParseContent(t);
        const long long kept = g_current, peak = g_peak;
        g_counting = false;
        sumPeak += peak;
        sumTransient += peak - kept;
        const int form = formOf(i);
        formBytes[form] += bytes;
        formKept[form] += kept;
        formPeak[form] += peak;
        sumBytes += bytes;
        worstPeak = std::max(worstPeak, double(peak) / double(bytes));
        if (double(peak - kept) / double(bytes) > worstTransient && std::getenv("BENCH_SHOW_WORST"))
            std::printf("worst so far %.2f (%lld bytes): %s\n", double(peak - kept) / double(bytes), bytes, qPrintable(t.left(300)));
        worstTransient = std::max(worstTransient, double(peak - kept) / double(bytes));
    }

    // A project load: every text parsed into a record that is kept; the
    // peak of the heap over the whole run against the bytes of all texts.
    long long loadPeak = 0;
    {
        std::vector<vgx::CRefPtr<AxisEdoInfo>> kept;
        kept.reserve(texts.size());
        g_current = g_peak = 0;
        g_counting = true;
        for (const QString &t : texts) {
            kept.emplace_back(new AxisEdoInfo);
            kept.back()->ParseContent(t);
        }
        g_counting = false;
        loadPeak = g_peak;
    }

    using benchtiming::verdict;
    std::printf("parse against the hand loop (checksum %.0f):\n", sink);
    benchtiming::printRatio("  speed", "parser", parseRounds, "hand loop", loopRounds, 2);
    std::printf("parse heap beyond the record, per text: worst %.2f, overall %.2f x the text's bytes (goal <= 3.00: %s)\n",
                worstTransient, double(sumTransient) / double(sumBytes), verdict(worstTransient <= 3));
    std::printf("parse heap peak with the record, per text: worst %.2f, overall %.2f x the text's bytes (goal <= 3.00: "
                "%s)\n",
                worstPeak, double(sumPeak) / double(sumBytes), verdict(worstPeak <= 3));
    std::printf("heap peak of parsing all texts into records kept together: %.2f x the texts' bytes (goal <= 3.00: %s)\n",
                double(loadPeak) / double(sumBytes), verdict(double(loadPeak) / double(sumBytes) <= 3));
    for (int f = 0; f < 5; ++f)
        std::printf("  %-17s %6.1f MB of text: record keeps %.2f x, peak %.2f x\n", formNames[f], double(formBytes[f]) / 1e6,
                    double(formKept[f]) / double(formBytes[f]), double(formPeak[f]) / double(formBytes[f]));
    return 0;
}
