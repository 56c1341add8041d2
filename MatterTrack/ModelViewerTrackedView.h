#pragma once
// The tracked-element display's view operations on a model viewer: colours
// as shared colour materials laid as temporary state sets.
#include "TrackedElementView.h"

class ModelViewer;

class ModelViewerTrackedView : public TrackedElementView
{
public:
    explicit ModelViewerTrackedView(ModelViewer *viewer) : m_viewer(viewer) {}

    QSet<quint64> visibleEdos() const override;
    void clearAllTransparency() override;
    void setTransparency(const QSet<quint64> &edoIds, int alpha) override;
    bool setTempColour(quint64 floorId, quint64 edoId, quint32 rgb) override;
    void setTempColours(quint64 floorId, const quint64 *edoIds, size_t count, quint32 rgb) override;
    void clearAllTempStateSet() override;

private:
    ModelViewer *m_viewer;
};
