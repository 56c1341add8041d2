#pragma once
#include "MovieBase.h"

#include <vgx/CStateSet.h>

// A solid colour laid on elements over the movie's range.
class ColorMovie : public MovieBase
{
public:
    ColorMovie(SimViewport *viewer, const QVTRecord &record);
    ~ColorMovie() override;
    void evaluate(qint64 t) override;

    vgx::CStateSet *material() const { return m_material.get(); }
    int nodeCount() const { return m_nodes.size(); }

private:
    void release();

    QList<vgx::CRefPtr<EdoNode>> m_nodes;
    vgx::CRefPtr<vgx::CStateSet> m_material;
};
