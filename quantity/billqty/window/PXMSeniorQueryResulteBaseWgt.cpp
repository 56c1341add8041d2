/*
 * Owns the heap copy of the summable keys from constructor to destructor and mirrors the stale
 * flag in the refresh action's text.
 */
#include "PXMSeniorQueryResulteBaseWgt.h"

#include <ScheduleQueries.h>

#include <QAction>

PXMSeniorQueryResulteBaseWgt::PXMSeniorQueryResulteBaseWgt(QWidget *parent)
    : QWidget(parent), m_summableKeys(new QStringList(GlobalUtils::summableQuantityKeys()))
{
}

PXMSeniorQueryResulteBaseWgt::~PXMSeniorQueryResulteBaseWgt()
{
    delete m_summableKeys;
}

void PXMSeniorQueryResulteBaseWgt::setStale(bool stale)
{
    m_stale = stale;
    // Pages without a refresh action only keep the flag.
    if (m_refreshAction)
        m_refreshAction->setText(stale ? tr("刷新 *") : tr("刷新"));
}
