#pragma once
// A viewport of a template project with element nodes of boxes, a display
// scheme of its own and tasks relating the elements.
#include "Sim4DFixture.h"

#include <Edo.h>
#include <EdoNode.h>
#include <PlainViewport.h>
#include <vgx/CRefPtr.h>

#include <QDateTime>
#include <memory>
#include <vector>

class ElementStateTrack;

class PlayersFixture : public Sim4DFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Local time in ms.
    static qint64 ms(int month, int day, int hour = 0, int minute = 0, int year = 2020)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
    }

    EdoNode *element(quint64 id, int type = 1001, int specialty = 1, vgx::CVec3f lo = {-1, -1, -1},
                     vgx::CVec3f hi = {1, 1, 1}, quint64 floor = 1);
    // A group row and an element type under it.
    void elementType(int typeId, const QString &group);
    // The scheme's build order of a specialty: the group names in order.
    void buildOrder(quint64 specialty, const QStringList &groups);
    // A colour-type row of the scheme: kind 0 solid, 1 own, 2 task, 3 hidden.
    void style(int state, int kind, quint32 rgb = 0, int transparency = 0);
    void feature(int typeId, int value);
    QVTRecord task(const QString &start, const QString &end, const std::vector<quint64> &edos, int ganttRow = 1);
    void setDateType(int type);
    // The element's track in the viewport, null without one.
    static ElementStateTrack *trackOf(SimViewport &viewport, quint64 id);

    std::vector<std::unique_ptr<Edo>> m_edos;
    std::vector<vgx::CRefPtr<EdoNode>> m_nodes;
    std::unique_ptr<PlainViewport> m_viewer;
    QVTRecord m_viewerRow;
    quint64 m_scheme = 0;
};
