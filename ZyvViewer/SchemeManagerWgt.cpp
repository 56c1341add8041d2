/*
 * Builds the filter bar of the scheme panel and turns its choices into one filter condition.
 * init() fills the status list from a fixed table, slotUpdateView() fills the other three lists
 * from the records, and a choice in any of the four ends in refilter(). The row buttons carry
 * their record's id as a property, which slotDetail() reads back to open the attachments. The
 * popup is held by a guarded pointer, since it can go away on its own.
 */
#include "SchemeManagerWgt.h"

#include "CommentsDescription.h"
#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "IntegrationTables.h"
#include "RecordFilters.h"
#include "SchemeStatusList.h"
#include "TransBackgroundTableView.h"

#include <KorvanHeaderView.h>
#include <QLabel>
#include <QMap>
#include <QPushButton>

SchemeManagerWgt::SchemeManagerWgt(QWidget *parent)
    : DateRecordPanel(QStringLiteral("方案管理"), QStringLiteral("SchemeManagerWgt"), QSize(1066, 344), parent)
{
    setCursor(Qt::ArrowCursor);
    m_bar->setSpacing(20);
    m_startDate->setPlaceholderText(QStringLiteral("开始日期"));
    m_endDate->setPlaceholderText(QStringLiteral("结束日期"));
    m_statusList = addList(QStringLiteral("m_statusList"), 140, QStringLiteral("审批状态"));
    m_categoryList = addList(QStringLiteral("m_categoryList"), 140, QStringLiteral("方案类型"));
    m_levelList = addList(QStringLiteral("m_levelList"), 140, QStringLiteral("方案级别"));
    m_responsibleList = addList(QStringLiteral("m_responsibleList"), 140, QStringLiteral("责任人"));
    // The planned-finish dates follow the lists, behind their caption.
    m_bar->removeItem(m_dateLayout);
    // count() is read after the removal, and the layout goes in front of the last item: with six
    // items left it gets index 5 and the sixth stays at the end.
    m_bar->insertLayout(m_bar->count() - 1, m_dateLayout);
    auto *caption = new QLabel(QStringLiteral("计划完成时间:"), this);
    caption->setObjectName(QStringLiteral("label_2"));
    QFont cf(QStringLiteral("Microsoft YaHei UI"), 10);
    cf.setBold(true);
    cf.setWeight(75);
    caption->setFont(cf);
    caption->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    m_dateLayout->insertWidget(0, caption);
    m_dateLayout->setSpacing(5);
    // The list of responsible persons isn't in this loop and keeps the font it came with.
    for (CustomComboBox *l : {m_statusList, m_categoryList, m_levelList}) {
        QFont f = l->font();
        f.setBold(false);
        f.setWeight(QFont::Normal);
        l->setFont(f);
    }
    // One slot is enough, because composeFilter() reads all the lists whichever one changed.
    for (CustomComboBox *l : {m_statusList, m_categoryList, m_levelList, m_responsibleList})
        connect(l, &CustomComboBox::sigSelected, this, &SchemeManagerWgt::slotStatusChanged);
    // One slot per widget: a reversed range puts back the one that changed.
    connect(m_startDate, &CustomDateWidget::sigSelected, this, &SchemeManagerWgt::slotStartDateChanged);
    connect(m_endDate, &CustomDateWidget::sigSelected, this, &SchemeManagerWgt::slotEndDateChanged);
}

SchemeManagerWgt::~SchemeManagerWgt()
{
    if (m_pDescription) {
        m_pDescription->closeAndDelete();
        m_pDescription = nullptr;
    }
}

QString SchemeManagerWgt::gridLayoutPath() const
{
    return QStringLiteral(":/ZyvViewer/Res/KQZ/ZyvViewer/SchemeManager.KQZ");
}

QString SchemeManagerWgt::tableName() const
{
    return QStringLiteral("virtual_scheme_integration");
}

void SchemeManagerWgt::init()
{
    // A view at index 0 means the panel is already set up, so further calls do nothing. If the
    // base class couldn't make a view, the lists stay unfilled and the next call tries again.
    if (!m_tableView->viewAt(0).isNull())
        return;
    DateRecordPanel::init();
    if (m_tableView->viewAt(0).isNull())
        return;
    QStringList texts;
    QVariantList ids;
    // The status list is flat, in pairs: the even entry is the value used in the filter, the odd
    // one after it is the text shown. The even index becomes the id, so the second choice has id
    // 2, shows at(3) and filters by at(2). The bound i + 1 leaves out a last entry without a
    // partner.
    for (int i = 0; i + 1 < g_schemeStatusList.size(); i += 2) {
        texts << g_schemeStatusList.at(i + 1);
        ids << i;
    }
    m_statusList->setItems(texts, ids);
    // firstFill() is empty in this class, so the other lists get their first entries here.
    slotUpdateView();
}

void SchemeManagerWgt::slotUpdateView()
{
    const QVTTable table = integrationTable(tableName());
    // Maps keep one entry per id, however many schemes use it; if the names differ, the last
    // record read wins. A null table leaves the maps, and so the lists, empty.
    QMap<quint64, QString> categories, levels, people;
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        categories.insert(r.asUInt64(QStringLiteral("category_id")), r.asString(QStringLiteral("category_name")));
        levels.insert(r.asUInt64(QStringLiteral("level_id")), r.asString(QStringLiteral("level")));
        people.insert(r.asUInt64(QStringLiteral("responsible_id")), r.asString(QStringLiteral("responsible_name")));
    }
    auto refill = [](CustomComboBox *list, const QMap<quint64, QString> &entries) {
        // Has to be read before setItems() replaces the entries it refers to.
        const QVariant was = list->currentId();
        QVariantList ids;
        for (auto it = entries.begin(); it != entries.end(); ++it)
            ids << QVariant::fromValue<quint64>(it.key());
        // Blocked: the filter is applied once, after all lists.
        const bool blocked = list->blockSignals(true);
        // values() and the loop over the keys both follow key order, so text i belongs to id i.
        list->setItems(entries.values(), ids);
        if (was.isValid()) {
            // The old id is looked up by value, since its position may have moved: id 7 at place 1
            // is found at place 2 once an id 5 has come in before it. If the id is gone, nothing
            // is chosen again.
            const int again = ids.indexOf(QVariant::fromValue<quint64>(was.toULongLong()));
            if (again >= 0)
                list->choose(again);
        }
        // Puts back the earlier state instead of simply unblocking, in case the list was blocked
        // before.
        list->blockSignals(blocked);
    };
    refill(m_categoryList, categories);
    refill(m_levelList, levels);
    refill(m_responsibleList, people);
    // The one filter run for all three lists, needed even if no choice changed, because the
    // signals were blocked.
    slotStatusChanged();
    m_tableView->horizontalHeader()->viewport()->update();
}

QString SchemeManagerWgt::composeFilter() const
{
    QStringList parts{recordfilters::datePart(QStringLiteral("plan_finish_time"), m_startDate->dateText(),
                                              m_endDate->dateText())};
    const QVariant status = m_statusList->currentId();
    // The id is an index into the status list, so it is checked against the bounds before at()
    // uses it. Without a choice the id is invalid and the status puts no condition on the records.
    if (status.isValid() && status.toInt() >= 0 && status.toInt() < g_schemeStatusList.size())
        parts << recordfilters::textPart(QStringLiteral("status"), g_schemeStatusList.at(status.toInt()));
    const QPair<const char *, CustomComboBox *> idLists[] = {
        {"category_id", m_categoryList}, {"level_id", m_levelList}, {"responsible_id", m_responsibleList}};
    for (const auto &l : idLists) {
        const QVariant id = l.second->currentId();
        // A chosen category 12 gives (category_id = 12); a list without a choice adds nothing.
        if (id.isValid())
            parts << QStringLiteral("(%1 = %2)").arg(QLatin1String(l.first), QString::number(id.toULongLong()));
    }
    return recordfilters::joinParts(parts);
}

void SchemeManagerWgt::slotStartDateChanged()
{
    // The flag says which end of the range has changed: true for the start, false for the end.
    dateChanged(true);
}

void SchemeManagerWgt::slotEndDateChanged()
{
    dateChanged(false);
}

void SchemeManagerWgt::slotStatusChanged()
{
    refilter();
}

void SchemeManagerWgt::slotUpdateUrlColumn()
{
    for (const QVTRecord &r : recordsInView()) {
        if (QPushButton *b = setUrlButton(m_tableView->treeIndex(r, linkColumn()), QStringLiteral("查看"), QString())) {
            // slotDetail() finds the record by this id, so a button doesn't depend on the row it
            // sits in.
            b->setProperty("id", QVariant::fromValue<quint64>(r.id64()));
            b->setProperty("column", linkColumn());
        }
    }
}

void SchemeManagerWgt::slotLinkClicked()
{
    // A plain call leaves sender() as it is, so slotDetail() still sees the clicked button.
    slotDetail();
}

void SchemeManagerWgt::slotDetail()
{
    // The flag belongs to the popup class, not to this panel, so a popup opened elsewhere also
    // keeps a second one from opening.
    if (CommentsDescription::s_bVisible)
        return;
    if (m_pDescription) {
        m_pDescription->closeAndDelete();
        m_pDescription = nullptr;
    }
    // Works only when a button's signal led here; called in another way, sender() is no button and
    // no popup is made.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const quint64 id = button->property("id").toULongLong();
    const QVTView view = m_tableView->viewAt(0);
    // The record may have gone since the button was made; then the lookup gives null and nothing
    // opens.
    const QVTRecord r = view.isNull() ? QVTRecord() : view.table().findByID64(id);
    if (r.isNull())
        return;
    m_pDescription = new CommentsDescription(CommentsDescription::host(window()));
    m_pDescription->setTitle(QStringLiteral("附件"));
    m_pDescription->hideDescription();
    m_pDescription->hideAttachmentCaption();
    QVector<QString> names, ids;
    CommentsDescription::splitAttachments(r.asString(QStringLiteral("file_name")), r.asString(QStringLiteral("file_id")),
                                          &names, &ids);
    m_pDescription->setAttachments(names, ids);
    m_pDescription->show();
}
