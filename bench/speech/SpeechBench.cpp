// Times 200 Chinese characters spoken to a WAV file by Vocalis (engine taken
// and released per text, as the narration does) and by the espeak-ng program
// with the same voice, and prints the ratio. The program starts its engine on
// every call while the library keeps it loaded, so the floor is the
// program's run on the text minus its run on one character, each round.
// Goal: ratio <= 1.2. Usage: bench_speech [rounds]
#include "Vocalis.h"

#include <BenchTiming.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Subtitle-like sentences; only the Chinese characters count, not the commas
// and full stops between them.
QString chineseText(int characters)
{
    const QString sentences = QStringLiteral(
        "首先在场地上放线定位，并开挖基坑。然后浇筑垫层和独立基础。接着吊装钢柱，"
        "校正垂直度。再安装钢梁和支撑。随后铺设压型钢板，浇筑楼面混凝土。"
        "最后完成屋面和外墙围护结构。");
    QString text;
    int counted = 0;
    for (int i = 0; counted < characters; i = (i + 1) % sentences.size()) {
        const QChar c = sentences.at(i);
        text += c;
        if (!c.isPunct())
            ++counted;
    }
    if (!text.endsWith(QChar(0x3002)))
        text += QChar(0x3002);
    return text;
}

bool vocalisOnce(const std::string &text, const std::string &path)
{
    std::string error;
    auto engine = VocalisLib::iFlyMobileSpeechPlatform("0a1b2c3d", "", "", error);
    if (!engine || !engine->TextToSpeechWAVFile(text, path, error)) {
        std::fprintf(stderr, "Vocalis failed: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool programOnce(const QString &text, const QString &path)
{
    QProcess p;
    p.start("espeak-ng", {"-v", "cmn+f2", "-w", path, text});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "espeak-ng failed\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString text = chineseText(200);
    const std::string utf8 = text.toStdString();
    const std::string ours = (dir.path() + "/vocalis.wav").toStdString();
    const QString theirs = dir.path() + "/program.wav";
    const QString oneCharacter = text.left(1);

    // One warm-up each so that file caches are even.
    if (!vocalisOnce(utf8, ours) || !programOnce(text, theirs) || !programOnce(oneCharacter, theirs))
        return 1;

    std::vector<double> vocalisMs, programMs, startMs, floorMs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (!vocalisOnce(utf8, ours))
            return 1;
        vocalisMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (!programOnce(text, theirs))
            return 1;
        programMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (!programOnce(oneCharacter, theirs))
            return 1;
        startMs.push_back(t.nsecsElapsed() / 1e6);
        floorMs.push_back(programMs.back() - startMs.back());
    }
    const double v = benchtiming::median(vocalisMs);
    const double p = benchtiming::median(programMs);
    const double s = benchtiming::median(startMs);
    const double f = benchtiming::median(floorMs);
    std::printf("size: 200 Chinese characters (text of %d characters), rounds: %d (medians)\n",
                static_cast<int>(text.size()), rounds);
    std::printf("Vocalis WAV (16 kHz):              %8.1f ms\n", v);
    std::printf("espeak-ng program WAV:             %8.1f ms\n", p);
    std::printf("espeak-ng program, one character:  %8.1f ms (its start-up)\n", s);
    std::printf("floor (program minus start-up):    %8.1f ms\n", f);
    std::printf("ratio Vocalis / whole program run: %8.2f\n", v / p);
    std::printf("ratio Vocalis / floor:             %8.2f (goal <= 1.20: %s)\n", f > 0 ? v / f : 0.0,
                benchtiming::verdict(f > 0 && v / f <= 1.2));
    return 0;
}
