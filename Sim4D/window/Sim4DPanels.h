#pragma once
// The panels of other modules that the 4D window docks and drives, each
// held through the few calls the window makes on it. standard() gives the
// program's panels (a stand-in where a panel is not built yet); tests hand
// the window their own.
//
// The element-quantity page's widget carries the signal
// sigDateTypeChanged(int), which the window connects by name.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

class Edo;
class EdoNode;
class QWidget;

using UINT64 = quint64;

// Fund curve and resource curve.
class Sim4DCurvePanel
{
public:
    virtual ~Sim4DCurvePanel() = default;
    virtual QWidget *widget() = 0;
    virtual void slotTimeLineScope(const QDate &startDate, const QDate &endDate) = 0;
    virtual void setCostSource(int source) = 0;
    virtual void setRecordingMode(bool recording) = 0;
    // Sets the recompute flag (relations changed).
    virtual void setNeedRecompute() = 0;
};

class Sim4DBillQtyPanel
{
public:
    virtual ~Sim4DBillQtyPanel() = default;
    virtual QWidget *widget() = 0;
    virtual void slotTimeLineScope(const QDate &startDate, const QDate &endDate) = 0;
    virtual void markStale() = 0;
    // Empties and refills the process-wide element index.
    virtual void rebuildAllEdoIndex() = 0;
};

class Sim4DElementQuantityPanel
{
public:
    using Segments = QHash<QString, void *>;
    virtual ~Sim4DElementQuantityPanel() = default;
    virtual QWidget *widget() = 0;
    virtual void setStale() = 0;
    virtual void showElements(const QVector<Edo *> &elements, Segments &segments) = 0;
};

class Sim4DPropertyPanel
{
public:
    virtual ~Sim4DPropertyPanel() = default;
    virtual QWidget *widget() = 0;
    virtual void showEdoById(UINT64 id, bool showDetail) = 0;
    // The selection of a viewport: one element shows its properties.
    virtual void SlotSelectionChanged(QHash<UINT64, EdoNode *> &hashNodes) = 0;
};

struct Sim4DPanels
{
    std::unique_ptr<Sim4DCurvePanel> costCurve;
    std::unique_ptr<Sim4DCurvePanel> resCurve;
    std::unique_ptr<Sim4DBillQtyPanel> billQty;
    std::unique_ptr<Sim4DElementQuantityPanel> elementQuantity;
    std::unique_ptr<Sim4DPropertyPanel> propertyPanel;

    // The program's panels, without parents (the window's docks take them).
    static Sim4DPanels standard();
};
