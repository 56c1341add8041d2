/*
 * Turns two cells of each record into links and answers a click on either with a popup showing
 * that record. linkRecord() binds both columns to slotDetail(), which learns the record and column
 * from the sending button's properties. It then reads the record afresh from the grid's view and
 * fills a new CommentsDescription.
 */
#include "CommentsManagerWgt.h"

#include "CommentsDescription.h"
#include "TransBackgroundTableView.h"

#include <QDate>
#include <QPushButton>
#include <QVTTable.h>

CommentsManagerWgt::CommentsManagerWgt(QWidget *parent)
    : LinkedRecordPanel(QStringLiteral("批注管理"), QStringLiteral("CommentsManagerWgt"), QSize(845, 419), parent)
{
}

QString CommentsManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/CommentsManager.KQZ");
}

QString CommentsManagerWgt::tableName() const
{
    return QStringLiteral("virtual_zyv_integration_mark");
}

void CommentsManagerWgt::linkRecord(const QVTRecord &record)
{
    // The slot belongs to this class, so its pointer is cast to the base's member type for
    // addLink(); it must be invoked on a CommentsManagerWgt.
    auto detail = static_cast<void (LinkedRecordPanel::*)()>(&CommentsManagerWgt::slotDetail);
    addLink(record, 1, record.asString(QStringLiteral("description")), detail);
    addLink(record, 4, QStringLiteral("查看"), detail);
}

void CommentsManagerWgt::slotDetail()
{
    if (CommentsDescription::s_bVisible)
        return;
    // The old popup may still have a thumbnail thread running, so it is left to delete itself and
    // only the pointer is dropped.
    if (m_pDescription) {
        m_pDescription->closeAndDelete();
        m_pDescription = nullptr;
    }
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const quint64 id = button->property("id").toULongLong();
    const int column = button->property("column").toInt();
    const QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    // The record may have gone since its link was made; then no popup is built.
    const QVTRecord r = view.table().findByID64(id);
    if (r.isNull())
        return;
    m_pDescription = new CommentsDescription(CommentsDescription::host(window()));
    if (column == 1) {
        m_pDescription->setDescription(r.asString(QStringLiteral("description")));
        m_pDescription->setCreator(r.asString(QStringLiteral("sys_creator_name")));
        // "2024-03-05 14:22:10" is cut to "2024-03-05"; text that does not parse leaves the date
        // unset.
        const QDate date = QDate::fromString(r.asString(QStringLiteral("sys_create_time")).left(10), Qt::ISODate);
        if (date.isValid())
            m_pDescription->setDate(date.toString(QStringLiteral("yyyy-MM-dd")));
    } else {
        m_pDescription->hideDescription();
    }
    QVector<QString> names, ids;
    CommentsDescription::splitAttachments(r.asString(QStringLiteral("file_name")), r.asString(QStringLiteral("file_id")),
                                          &names, &ids);
    m_pDescription->setAttachments(names, ids);
    m_pDescription->show();
}
