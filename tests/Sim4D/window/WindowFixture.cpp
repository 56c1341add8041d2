/*
 * Builds a Sim4D window whose schemes and panels record the calls they get as text lines in one
 * shared CallLog, so a test can check what the window asked for and in which order. makeWindow
 * passes the panels to the window's constructor, then installs the scheme factory and last calls
 * initWindow. The schemes and panels hold the log by reference, so it must outlive them. Ticks are
 * the exception: they go to a list on the scheme and leave no line.
 */
#include "WindowFixture.h"

#include <InstantPopupButton.h>
#include <ModelViewer.h>
#include <SimulateDriver.h>

#include <QDate>

// Lines come back in call order. An empty prefix matches everything, and "scheme 1" also matches
// "scheme 12 focus", so end the prefix with a space to pin one id.
QStringList CallLog::matching(const QString &prefix) const
{
    QStringList out;
    for (const QString &line : lines)
        if (line.startsWith(prefix))
            out << line;
    return out;
}

FakeScheme::FakeScheme(UINT64 id, CallLog &log) : SimScheme(id, Unloaded{}), m_log(log)
{
}

FakeScheme::~FakeScheme() = default;

void FakeScheme::log(const QString &what) const
{
    // The free text goes in last, so a percent sequence inside it is not taken for a placeholder.
    m_log.add(QStringLiteral("scheme %1 %2").arg(simulationId()).arg(what));
}

void FakeScheme::addFakeViewer(UINT64 viewerId, bool withViewer)
{
    // The scheme is the action's parent and deletes it. Adding the same id again replaces the map
    // entry, while the earlier action lives on as a child.
    auto *action = new QAction(QStringLiteral("视口%1").arg(viewerId), this);
    action->setCheckable(true);
    m_actions.insert(viewerId, action);
    // One viewer at most per scheme: once it exists, a further call with withViewer adds just the
    // action and leaves the current id alone.
    if (withViewer && !m_viewer) {
        m_viewer = std::make_unique<ModelViewer>();
        m_viewer->setProperty("viewerId", viewerId);
        m_current = viewerId;
    }
}

ModelViewer *FakeScheme::currentViewer() const
{
    return m_viewer.get();
}

void FakeScheme::setCurrentViewer(UINT64 id)
{
    // Changes the id but not the viewer object, so currentViewer() returns the same pointer, or
    // null, whatever id was set.
    m_current = id;
    log(QStringLiteral("setCurrentViewer %1").arg(id));
}

void FakeScheme::focusCurrentViewer()
{
    log(QStringLiteral("focus"));
}

void FakeScheme::showAtTime(qint64 time)
{
    // The milliseconds are written as local ISO time, so an expected line has to be built the same
    // way to hold in other time zones.
    log(QStringLiteral("showAtTime %1").arg(QDateTime::fromMSecsSinceEpoch(time).toString(Qt::ISODateWithMs)));
}

void FakeScheme::showViewerAtTime(UINT64 id, qint64 time)
{
    log(QStringLiteral("showViewerAtTime %1 %2").arg(id).arg(QDateTime::fromMSecsSinceEpoch(time).toString(Qt::ISODateWithMs)));
}

void FakeScheme::tick(qint64 time)
{
    ticks << time;
}

void FakeScheme::beginSimulation()
{
    log(QStringLiteral("begin"));
}

void FakeScheme::endSimulation()
{
    log(QStringLiteral("end"));
}

void FakeScheme::changeStateType(int type)
{
    log(QStringLiteral("stateType %1").arg(type));
}

void FakeScheme::refreshAfterSync()
{
    log(QStringLiteral("refreshAfterSync"));
}

void FakeScheme::saveLayout()
{
    log(QStringLiteral("saveLayout"));
}

void FakeScheme::slotDeleteViewer(UINT64 id)
{
    log(QStringLiteral("delete %1").arg(id));
}

UINT64 FakeScheme::slotCopyViewer(UINT64 id)
{
    log(QStringLiteral("copy %1").arg(id));
    // Zero stands for a copy that yields no viewer. The value is not advanced, so a test that
    // copies twice must set a new id in between.
    const UINT64 made = nextNewViewer;
    if (made)
        addFakeViewer(made);
    return made;
}

void FakeScheme::slotViewerPropertySetting(UINT64 id)
{
    log(QStringLiteral("property %1").arg(id));
}

UINT64 FakeScheme::slotNewerSimulationViewer()
{
    log(QStringLiteral("new"));
    const UINT64 made = nextNewViewer;
    if (made)
        addFakeViewer(made);
    return made;
}

void FakeScheme::slotChangeViewPoint(vgx::EnViewPoint vp, int index)
{
    log(QStringLiteral("viewPoint %1 %2").arg(int(vp)).arg(index));
}

namespace {

QString range(const QDate &s, const QDate &e)
{
    return s.toString(Qt::ISODate) + QLatin1Char(' ') + e.toString(Qt::ISODate);
}

class FakeCurve : public Sim4DCurvePanel
{
public:
    // The name starts each line and tells the two curves of the window apart in the log.
    FakeCurve(CallLog &log, const QString &name) : m_log(log), m_name(name) {}
    ~FakeCurve() override = default;
    QWidget *widget() override { return m_widget; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override { m_log.add(m_name + " scope " + range(s, e)); }
    void setCostSource(int source) override { m_log.add(m_name + " costSource " + QString::number(source)); }
    // The flag is logged as 1 or 0.
    void setRecordingMode(bool on) override { m_log.add(m_name + " recording " + QString::number(on)); }
    void setNeedRecompute() override { m_log.add(m_name + " recompute"); }

private:
    CallLog &m_log;
    QString m_name;
    // Made without a parent and not deleted by this class; its lifetime rests on whoever takes it
    // through widget().
    QWidget *m_widget = new QWidget;
};

class FakeBillQty : public Sim4DBillQtyPanel
{
public:
    explicit FakeBillQty(CallLog &log) : m_log(log) {}
    QWidget *widget() override { return m_widget; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override { m_log.add("billQty scope " + range(s, e)); }
    void markStale() override { m_log.add(QStringLiteral("billQty stale")); }
    void rebuildAllEdoIndex() override { m_log.add(QStringLiteral("billQty rebuildIndex")); }

private:
    CallLog &m_log;
    QWidget *m_widget = new QWidget;
};

class FakeElementQuantity : public Sim4DElementQuantityPanel
{
public:
    explicit FakeElementQuantity(CallLog &log) : m_log(log) {}
    QWidget *widget() override { return m_widget; }
    void setStale() override { m_log.add(QStringLiteral("elementQuantity stale")); }
    void showElements(const QVector<Edo *> &elements, Segments &) override
    {
        m_log.add(QStringLiteral("elementQuantity show %1").arg(elements.size()));
    }

private:
    CallLog &m_log;
    QWidget *m_widget = new FakeQuantityPage;
};

class FakeProperty : public Sim4DPropertyPanel
{
public:
    explicit FakeProperty(CallLog &log) : m_log(log) {}
    QWidget *widget() override { return m_widget; }
    void showEdoById(UINT64 id, bool detail) override
    {
        m_log.add(QStringLiteral("property show %1 %2").arg(id).arg(detail));
    }
    void SlotSelectionChanged(QHash<UINT64, EdoNode *> &hashNodes) override
    {
        m_log.add(QStringLiteral("property selection %1").arg(hashNodes.size()));
    }

private:
    CallLog &m_log;
    QWidget *m_widget = new QWidget;
};

} // namespace

Sim4DPanels fakePanels(CallLog &log)
{
    Sim4DPanels panels;
    panels.costCurve = std::make_unique<FakeCurve>(log, QStringLiteral("costCurve"));
    panels.resCurve = std::make_unique<FakeCurve>(log, QStringLiteral("resCurve"));
    panels.billQty = std::make_unique<FakeBillQty>(log);
    panels.elementQuantity = std::make_unique<FakeElementQuantity>(log);
    panels.propertyPanel = std::make_unique<FakeProperty>(log);
    return panels;
}

Sim4D *WindowFixture::makeWindow()
{
    window = std::make_unique<Sim4D>(nullptr, fakePanels(log));
    window->setSchemeFactory([this](UINT64 id) {
        // The log is captured through this, so schemes the window makes later also write to the
        // fixture's log.
        auto *s = new FakeScheme(id, log);
        if (prepare)
            prepare(s);
        return s;
    });
    window->initWindow();
    return window.get();
}

FakeScheme *WindowFixture::scheme(UINT64 simulationId) const
{
    // Null when there is no window yet, when the id is unknown, or when the scheme is not a
    // FakeScheme.
    return window ? qobject_cast<FakeScheme *>(window->schemes().value(simulationId)) : nullptr;
}

// Returns the first action with exactly this text, or null. Check the result before passing it to
// choose(), which dereferences it.
QAction *WindowFixture::menuAction(InstantPopupButton *button, const QString &text)
{
    for (QAction *a : button->menuActions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void WindowFixture::choose(InstantPopupButton *button, QAction *action)
{
    action->trigger();
    emit button->triggered(action);
}

void WindowFixture::TearDown()
{
    // The window goes first, while the log and the base fixture's project still exist. The driver
    // is a singleton, so a speed set by one test would otherwise carry into the next.
    window.reset();
    SimulateDriver::instance()->setSpeed(1.0);
    SchemeFixture::TearDown();
}
