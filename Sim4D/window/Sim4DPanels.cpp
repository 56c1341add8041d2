#include "Sim4DPanels.h"

#include <CostCurve.h>
#include <EdoIndex.h>
#include <EdoPropertyPanel.h>
#include <PXMScheduleBillQtyWidget.h>
#include <ResCurve.h>
#include <SeniorQueryElementQuantityWgt.h>


namespace {

class CostCurvePanel : public Sim4DCurvePanel
{
public:
    QWidget *widget() override { return m_curve; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override { m_curve->slotTimeLineScope(s, e); }
    void setCostSource(int source) override { m_curve->setCostSource(source); }
    void setRecordingMode(bool recording) override { m_curve->hideToolBars(recording); }
    void setNeedRecompute() override { m_curve->needPreCal = true; }

private:
    CostCurve *m_curve = new CostCurve;
};

class ResCurvePanel : public Sim4DCurvePanel
{
public:
    QWidget *widget() override { return m_curve; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override { m_curve->slotTimeLineScope(s, e); }
    void setCostSource(int source) override { m_curve->setCostSource(source); }
    void setRecordingMode(bool recording) override { m_curve->setRecordingMode(recording); }
    void setNeedRecompute() override { m_curve->needPreCal = true; }

private:
    ResCurve *m_curve = new ResCurve;
};

class BillQtyPanel : public Sim4DBillQtyPanel
{
public:
    QWidget *widget() override { return m_window; }
    void slotTimeLineScope(const QDate &s, const QDate &e) override { m_window->slotTimeLineScope(s, e); }
    void markStale() override { m_window->markStale(); }
    void rebuildAllEdoIndex() override { allEdoIndex().rebuildAllEdoIndex(); }

private:
    PXMScheduleBillQtyWidget *m_window = new PXMScheduleBillQtyWidget;
};

class ElementQuantityPanel : public Sim4DElementQuantityPanel
{
public:
    QWidget *widget() override { return m_page; }
    void setStale() override { m_page->setDataChanged(true); }
    void showElements(const QVector<Edo *> &elements, Segments &segments) override
    {
        m_page->calculateFromElements(elements, &segments);
    }

private:
    SeniorQueryElementQuantityWgt *m_page = new SeniorQueryElementQuantityWgt;
};

class PropertyPanel : public Sim4DPropertyPanel
{
public:
    QWidget *widget() override { return m_panel; }
    void showEdoById(UINT64 id, bool showDetail) override { m_panel->showEdoById(id, showDetail); }
    void SlotSelectionChanged(QHash<UINT64, EdoNode *> &hashNodes) override { m_panel->SlotSelectionChanged(hashNodes); }

private:
    Sim4DModule::EdoPropertyPanel *m_panel = new Sim4DModule::EdoPropertyPanel;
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
