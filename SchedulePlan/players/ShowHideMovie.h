#pragma once
#include "MovieBase.h"

// Elements shown (showHide not 0) or hidden over the movie's range.
class ShowHideMovie : public MovieBase
{
public:
    ShowHideMovie(SimViewport *viewer, const QVTRecord &record);
    ~ShowHideMovie() override;
    void evaluate(qint64 t) override;

private:
    void release();

    QList<vgx::CRefPtr<EdoNode>> m_nodes;
    int m_showHide = 0;
};
