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

bool ModelViewerTrackedView::setTempColour(quint64 floorId, quint64 edoId, quint32 rgb)
{
    EdoNode *node = m_viewer->getEdoNode(floorId, edoId);
    if (!node)
        return false;
    const QColor c = QColor::fromRgb(QRgb(rgb));
    node->setTempStateSet(
        MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255)));
    m_viewer->setDirty();
    return true;
}

void ModelViewerTrackedView::clearAllTempStateSet()
{
    m_viewer->clearAllTempStateSet();
}
