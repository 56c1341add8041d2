/*
 * Carries out the tracked-element view operations by passing them to the model viewer. Colours
 * become materials from the material library, set on the element nodes, after which the viewer is
 * marked dirty. The viewer is neither owned nor checked for null, so it has to outlive this
 * object.
 */
#include "ModelViewerTrackedView.h"

#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <ModelViewer.h>

#include <QColor>

QSet<quint64> ModelViewerTrackedView::visibleEdos() const
{
    return m_viewer->getAllVisibleEdos();
}

void ModelViewerTrackedView::clearAllTransparency()
{
    m_viewer->clearAllTransparency();
}

void ModelViewerTrackedView::setTransparency(const QSet<quint64> &edoIds, int alpha)
{
    m_viewer->setTransparency(edoIds, alpha);
}

namespace {

// Splits the packed colour and makes it opaque: 0xFF8000 becomes 255, 128, 0 with alpha 255.
vgx::CStateSet *colourMaterial(quint32 rgb)
{
    const QColor c = QColor::fromRgb(QRgb(rgb));
    return MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255));
}

} // namespace

bool ModelViewerTrackedView::setTempColour(quint64 floorId, quint64 edoId, quint32 rgb)
{
    EdoNode *node = m_viewer->getEdoNode(floorId, edoId);
    if (!node)
        return false;
    node->setTempStateSet(colourMaterial(rgb));
    m_viewer->setDirty();
    return true;
}

void ModelViewerTrackedView::setTempColours(quint64 floorId, const quint64 *edoIds, size_t count, quint32 rgb)
{
    // Fetched at the first node found and reused for the rest. While it is null no element was
    // coloured, so the viewer is not marked dirty.
    vgx::CStateSet *material = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (EdoNode *node = m_viewer->getEdoNode(floorId, edoIds[i])) {
            if (!material)
                material = colourMaterial(rgb);
            node->setTempStateSet(material);
        }
    }
    if (material)
        m_viewer->setDirty();
}

void ModelViewerTrackedView::clearAllTempStateSet()
{
    m_viewer->clearAllTempStateSet();
}
