/*
 * Supplies the record counts of the overlay's buttons and the stepping of its light pulse.
 * recountOverlayCounters walks the list from overlayCounters, looks up each table through
 * integrationTable and returns a fresh map, so no count is kept between calls. LightPulse is
 * independent of the counts: its offset and direction carry over from one step to the next.
 */
#include "OverlayCounters.h"

#include "IntegrationTables.h"

#include <QVTRecordList.h>
#include <QVTTable.h>

const QList<OverlayCounter> &overlayCounters()
{
    static const QString qs = QStringLiteral("quality_safety");
    static const QString form = QStringLiteral("virtual_zyv_integrate");
    static const QString disc = QStringLiteral("virtual_disclosure_integration");
    static const QString scheme = QStringLiteral("virtual_scheme_integration");
    static const QString schemeStatus = QStringLiteral("status='%1'");
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The object names become the keys of the recount's map: two entries with one
    // name would leave only the later count.
    static const QList<OverlayCounter> all{
        {QStringLiteral("m_qualityWaitChange"), qs, QStringLiteral("((status=1) and (type=0))")},
        {QStringLiteral("m_qualityWaitReview"), qs, QStringLiteral("((status=2) and (type=0))")},
        {QStringLiteral("m_qualityWaitVerify"), qs, QStringLiteral("((status=7) and (type=0))")},
        {QStringLiteral("m_safetyWaitChange"), qs, QStringLiteral("((status=1) and (type=1))")},
        {QStringLiteral("m_safetyWaitReview"), qs, QStringLiteral("((status=2) and (type=1))")},
        {QStringLiteral("m_safetyWaitVerify"), qs, QStringLiteral("((status=3) and (type=1))")},
        {QStringLiteral("m_projectFile"), QStringLiteral("virtual_project_file"), QString()},
        {QStringLiteral("m_formWaitSign"), form, QStringLiteral("sign_status=1")},
        {QStringLiteral("m_formSigned"), form, QStringLiteral("sign_status=2")},
        {QStringLiteral("m_fromExecuted"), form, QStringLiteral("sign_status=3")},
        {QStringLiteral("m_discloureWait"), disc, QStringLiteral("status=0")},
        {QStringLiteral("m_discloureComplete"), disc, QStringLiteral("status=1")},
        {QStringLiteral("m_discloureExcuted"), disc, QStringLiteral("status=2")},
        {QStringLiteral("m_btnNodeModel"), QStringLiteral("virtual_node_model_integration"), QString()},
        {QStringLiteral("m_btnComments"), QStringLiteral("virtual_zyv_integration_mark"), QString()},
        {QStringLiteral("m_schemeUnstarted"), scheme, schemeStatus.arg(QStringLiteral("UNSTARTED"))},
        {QStringLiteral("m_schemeProcessing"), scheme, schemeStatus.arg(QStringLiteral("PROCESSING"))},
        {QStringLiteral("m_schemeEnded"), scheme, schemeStatus.arg(QStringLiteral("ENDED"))},
    };
    return all;
}

QMap<QString, int> recountOverlayCounters()
{
    QMap<QString, int> counts;
    for (const OverlayCounter &c : overlayCounters()) {
        const QVTTable table = integrationTable(c.table);
        // The null test comes before the table is used, and the entry is still written, so a
        // reader of the map finds a key for each counter.
        if (table.isNull())
            counts[c.objectName] = 0;
        else
            counts[c.objectName] = c.filter.isEmpty() ? table.recordCount() : table.createRecordList(c.filter).count();
    }
    return counts;
}

int LightPulse::step()
{
    // Turning point at the bottom. A new pulse is already rising, so its first step skips this
    // branch and gives -185; the 14th step reaches 10 and the 28th is back at -200.
    if (m_offset <= kStart && !m_rising) {
        m_rising = true;
        m_offset += kStep;
    } else if (m_offset >= 0) {
        // Turning point at the top: -5 is still below 0 and rises to 10, then this branch leads
        // back to -5.
        m_rising = false;
        m_offset -= kStep;
    } else {
        m_offset += m_rising ? kStep : -kStep;
    }
    return m_offset;
}
