#include "Sim4DPanels.h"

#include <CostCurve.h>
#include <EdoIndex.h>
#include <EdoPropertyPanel.h>
#include <PXMScheduleBillQtyWidget.h>
#include <ResCurve.h>
#include <SeniorQueryElementQuantityWgt.h>

#include <QPair>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

// Holds a panel's place in its dock and builds the panel the first time the
// dock shows it: panels tabbed behind another dock cost nothing before the
// first screen.
class LazyHost : public QWidget
{
public:
    explicit LazyHost(std::function<QWidget *()> build) : m_build(std::move(build))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    QWidget *content() const { return m_content; }
    // Runs once, right after the panel is built and before it is shown.
    void setOnBuilt(std::function<void()> onBuilt) { m_onBuilt = std::move(onBuilt); }
    // The panel, built now if it is not yet.
    QWidget *built()
    {
        if (!m_content) {
            m_content = m_build();
            layout()->addWidget(m_content);
            if (m_onBuilt)
                m_onBuilt();
        }
        return m_content;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (m_content)
            return;
        built()->show();
    }

private:
    std::function<QWidget *()> m_build;
    std::function<void()> m_onBuilt;
    QWidget *m_content = nullptr;
};

// A curve window built on its dock's first show; the calls made before are
// kept as state and applied when it is built.
template <class Curve>
class LazyCurvePanel : public Sim4DCurvePanel
{
public:
    LazyCurvePanel()
    {
        m_host->setOnBuilt([this] {
            if (m_source)
                curve()->setCostSource(*m_source);
            if (m_scope)
                curve()->slotTimeLineScope(m_scope->first, m_scope->second);
            if (m_recording)
                curve()->setRecordingMode(true);
            if (m_recompute)
                curve()->needPreCal = true;
        });
    }
    QWidget *widget() override { return m_host; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override
    {
        if (Curve *c = curve())
            c->slotTimeLineScope(s, e);
        else
            m_scope = qMakePair(s, e);
    }
    void setCostSource(int source) override
    {
        if (Curve *c = curve())
            c->setCostSource(source);
        else
            m_source = source;
    }
    void setRecordingMode(bool recording) override
    {
        if (Curve *c = curve())
            c->setRecordingMode(recording);
        else
            m_recording = recording;
    }
    void setNeedRecompute() override
    {
        if (Curve *c = curve())
            c->needPreCal = true;
        else
            m_recompute = true;
    }

private:
    Curve *curve() const { return static_cast<Curve *>(m_host->content()); }

    LazyHost *m_host = new LazyHost([] { return new Curve; });
    std::optional<int> m_source;
    std::optional<QPair<QDate, QDate>> m_scope;
    bool m_recording = false;
    bool m_recompute = false;
};

using CostCurvePanel = LazyCurvePanel<CostCurve>;
using ResCurvePanel = LazyCurvePanel<ResCurve>;

// The bill quantities, built on their dock's first show; the element index
// is the process's own and is rebuilt whether the window is built or not.
class BillQtyPanel : public Sim4DBillQtyPanel
{
public:
    BillQtyPanel()
    {
        m_host->setOnBuilt([this] {
            if (m_scope)
                billQty()->slotTimeLineScope(m_scope->first, m_scope->second);
            else if (m_stale)
                billQty()->markStale();
        });
    }
    QWidget *widget() override { return m_host; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override
    {
        if (PXMScheduleBillQtyWidget *w = billQty())
            w->slotTimeLineScope(s, e);
        else
            m_scope = qMakePair(s, e);
    }
    void markStale() override
    {
        if (PXMScheduleBillQtyWidget *w = billQty())
            w->markStale();
        else
            m_stale = true;
    }
    void rebuildAllEdoIndex() override { allEdoIndex().rebuildAllEdoIndex(); }

private:
    PXMScheduleBillQtyWidget *billQty() const { return static_cast<PXMScheduleBillQtyWidget *>(m_host->content()); }

    LazyHost *m_host = new LazyHost([] { return new PXMScheduleBillQtyWidget; });
    std::optional<QPair<QDate, QDate>> m_scope;
    bool m_stale = false;
};

// The element quantities and the properties, built on their dock's first
// show or on the first call that needs them.
class ElementQuantityHost : public LazyHost
{
    Q_OBJECT
public:
    ElementQuantityHost() : LazyHost([] { return new SeniorQueryElementQuantityWgt; })
    {
        setOnBuilt([this] {
            connect(page(), &SeniorQueryElementQuantityWgt::sigDateTypeChanged, this,
                    &ElementQuantityHost::sigDateTypeChanged);
            if (m_stale)
                page()->setDataChanged(true);
        });
    }
    SeniorQueryElementQuantityWgt *page() const { return static_cast<SeniorQueryElementQuantityWgt *>(content()); }
    void setStale()
    {
        if (page())
            page()->setDataChanged(true);
        else
            m_stale = true;
    }

signals:
    void sigDateTypeChanged(int index);

private:
    bool m_stale = false;
};

class ElementQuantityPanel : public Sim4DElementQuantityPanel
{
public:
    QWidget *widget() override { return m_host; }
    void setStale() override { m_host->setStale(); }
    void showElements(const QVector<Edo *> &elements, Segments &segments) override
    {
        m_host->built();
        m_host->page()->calculateFromElements(elements, &segments);
    }

private:
    ElementQuantityHost *m_host = new ElementQuantityHost;
};

class PropertyPanel : public Sim4DPropertyPanel
{
public:
    QWidget *widget() override { return m_host; }
    void showEdoById(UINT64 id, bool showDetail) override { panel()->showEdoById(id, showDetail); }
    void SlotSelectionChanged(QHash<UINT64, EdoNode *> &hashNodes) override { panel()->SlotSelectionChanged(hashNodes); }

private:
    Sim4DModule::EdoPropertyPanel *panel() { return static_cast<Sim4DModule::EdoPropertyPanel *>(m_host->built()); }

    LazyHost *m_host = new LazyHost([] { return new Sim4DModule::EdoPropertyPanel; });
};

} // namespace

Sim4DPanels Sim4DPanels::standard()
{
    Sim4DPanels panels;
    panels.costCurve = std::make_unique<CostCurvePanel>();
    panels.resCurve = std::make_unique<ResCurvePanel>();
    panels.billQty = std::make_unique<BillQtyPanel>();
    panels.elementQuantity = std::make_unique<ElementQuantityPanel>();
    panels.propertyPanel = std::make_unique<PropertyPanel>();
    return panels;
}

#include "Sim4DPanels.moc"
