// One-click generation over 10,000 elements in 100 steps of the default
// template, narration from a warm cache (every step's file and length
// known at once): judged by the time against 2 s, printed as the ratio.
// A cold cache is filled first by the narration prefetch on its worker
// thread; the share of the calling thread's time left to its event loop
// while that runs is printed too.
#include "BenchTiming.h"
#include <OneClickAnimation.h>

#include <AniActionManager.h>
#include <Animations.h>
#include <SpeechService.h>
#include <TTSSetting.h>

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kElements = 10000;
constexpr int kSteps = 100;
constexpr int kRounds = 5;

// Every text has a 3210 ms narration; a cold one takes 20 ms to make.
class BenchSpeech : public SpeechService
{
public:
    QString speechFileForText(const QString &text, const TTSSetting &, QString &) override
    {
        if (cold)
            QThread::msleep(20);
        return QStringLiteral("/narration/") + text;
    }
    int speechFileDurationMs(const QString &) override { return 3210; }
    bool cold = false;
};

AniNodeList makeElements()
{
    AniNodeList nodes;
    for (int i = 1; i <= kElements; ++i) {
        vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
        node->Tag().SetObjID(uint32_t(i));
        vgx::CRefPtr<vgx::CPrimitiveRenderable> r(new vgx::CPrimitiveRenderable(7, 1, false));
        const float x = float(i % 100) * 3, y = float(i / 100) * 3;
        r->SetVertexArray({{x, y, 0}, {x + 1, y, 0}, {x, y + 1, 0}, {x, y, 1}}, true);
        r->SetIndexArray({0, 1, 2, 0, 2, 3}, true);
        node->AddRenderable(r.get());
        nodes.emplace_back(node.get());
    }
    return nodes;
}

QVector<OneClickStep> makeSteps()
{
    QVector<OneClickStep> steps;
    const QString actions = defaultStepActions();
    for (int s = 0; s < kSteps; ++s) {
        OneClickStep step;
        step.name = QStringLiteral("第%1步 安装构件").arg(s + 1);
        step.actionsText = actions;
        for (int e = 0; e < kElements / kSteps; ++e)
            step.elements.insert(quint64(s * (kElements / kSteps) + e + 1));
        steps.append(step);
    }
    return steps;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSpeech speech;
    SpeechService::setInstance(&speech);
    AniActionManager *doc = AniActionManager::instance();
    const AniNodeList nodes = makeElements();
    doc->rebuildNodeMap(nodes);
    Animations::instance()->registerNodes(nodes);
    const QVector<OneClickStep> steps = makeSteps();
    const NarrationLength narration = speechServiceNarration(doc->textToSpeechSettings());

    std::vector<double> times;
    size_t actions = 0;
    for (int round = 0; round < kRounds; ++round) {
        doc->clear();
        doc->rebuildNodeMap(nodes);
        QElapsedTimer clock;
        clock.start();
        generateOneClickAnimation(doc, steps, narration);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        actions = doc->allActions().size();
    }
    std::sort(times.begin(), times.end());
    const double warm = times[times.size() / 2];

    // Cold cache: the prefetch runs beside an event loop that ticks every
    // 10 ms; the ticks that came show how free the calling thread stayed.
    speech.cold = true;
    QStringList texts = narratedStepTexts(steps);
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    QElapsedTimer coldClock;
    coldClock.start();
    prefetchNarrations(texts, doc->textToSpeechSettings(), [](int, int) { return true; });
    const double coldMs = double(coldClock.nsecsElapsed()) / 1e6;
    tick.stop();
    const double responsive = std::min(1.0, ticks * 10.0 / coldMs);

    std::printf("one-click: %d elements, %d steps, %zu actions made\n", kElements, kSteps, actions);
    std::printf("warm cache: %.1f ms (median of %d); goal <= 2000 ms: %s; ratio %.3f\n", warm, kRounds,
                benchtiming::verdict(warm <= 2000), warm / 2000.0);
    std::printf("cold cache: %.0f ms of synthesis on the worker; event loop ran %.0f%% of that time (goal >= 50%%: %s)\n",
                coldMs, responsive * 100, benchtiming::verdict(responsive >= 0.5));
    const bool ok = warm <= 2000 && responsive >= 0.5;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    doc->clear();
    SpeechService::setInstance(nullptr);
    return ok ? 0 : 1;
}
