#pragma once
// What the model commands need of the dialog that starts them (the
// schedule plan's element-relation dialog): its 3D view, its table of
// related elements and the two reports back. The dialog implements this
// and passes itself, as this interface, as the commands' context.
#include <QHash>
#include <QtGlobal>

class Edo;
class SimModelViewer;

class ModelRelateOwner
{
public:
    virtual ~ModelRelateOwner() = default;

    // The view the commands act on.
    virtual SimModelViewer *modelViewer() = 0;
    // The elements related in the dialog, by element id; the placement
    // files every element it places here.
    virtual QHash<quint64, Edo *> &relatedEdos() = 0;
    // The number of models one run of the placement command placed.
    virtual void onModelsAdded(int count) = 0;
    // Placements were stored (move, rotate and scale).
    virtual void setModified(bool modified) = 0;
};
