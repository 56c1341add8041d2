#pragma once
// Shared part of the picture and text commands: a preview overlay in the
// viewport's active view that follows the mouse while placing; a left
// press fixes the place and brings the dialog back.
#include "FeatureCommandContext.h"

#include <UICommand.h>
#include <vgx/CLayerElement.h>
#include <vgx/CRefPtr.h>

#include <QPointF>

namespace vgx {
class CViewport;
}

class OverlayCommandBase : public UICommand
{
    Q_OBJECT
public:
    bool Initial(int mode, void *context) override;
    void OnActivate(bool active) override;
    int OnDeactivate(bool active) override;
    int LeftMouseDown(const vgx::CMouseEventArgs &event) override;
    int RightMouseDown(const vgx::CMouseEventArgs &event) override;
    int OnMouseMove(const vgx::CMouseEventArgs &event) override;

    bool isPlacing() const { return m_placing; }
    const FeatureCommandContext &context() const { return m_context; }
    // The place of a mouse position as fractions of a w x h view (origin at
    // the bottom left).
    static QPointF placeOf(int x, int y, int width, int height);

    ~OverlayCommandBase() override;

protected:
    vgx::CViewport *activeViewport() const;
    void replacePreview(vgx::CLayerElement *element);
    void markDirty() const;
    virtual QWidget *dialogWidget() const = 0;
    // The place reached; the kind stores it and moves its preview.
    virtual void placeAt(const QPointF &place) = 0;

    FeatureCommandContext m_context;
    vgx::CRefPtr<vgx::CLayerElement> m_preview;
    bool m_placing = false;
};
