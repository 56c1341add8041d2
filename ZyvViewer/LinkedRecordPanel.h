#pragma once
// A record panel that is one grid of an integration table with link
// buttons in some columns of every row, rebuilt after each reset of the
// grid; a cloud refresh shows every record again and clears the selection.
#include "ComponentWidgetBase.h"

#include <QSet>
#include <memory>

class QModelIndex;
class QPushButton;
class QVBoxLayout;
class QVTRecord;
class UrlColumnForegroundEventHandler;

class LinkedRecordPanel : public ComponentWidgetBase
{
    Q_OBJECT
public:
    LinkedRecordPanel(const QString &name, const QString &formName, const QSize &formSize, QWidget *parent);
    ~LinkedRecordPanel() override;

    void init() override;
    // The link button of a row (view order) in a column; null when none.
    QPushButton *linkButton(int row, int column) const;

public slots:
    void slotUpdateView();
    void slotUpdateUrlColumn();
    // Opens the clicked button's "url" in the browser.
    void slotOpenUrl();

protected:
    virtual QString gridLayoutPath() const = 0;
    virtual QString tableName() const = 0;
    virtual QSet<int> linkColumns() const = 0;
    // Puts the record's link buttons into its cells (addLink).
    virtual void linkRecord(const QVTRecord &record) = 0;
    // A button in the record's cell of the column, clicks going to the
    // slot; null when the row is not shown.
    QPushButton *addLink(const QVTRecord &record, int column, const QString &text,
                         void (LinkedRecordPanel::*slot)());
    QString productPageUrl(const QString &page) const;

    QVBoxLayout *verticalLayout = nullptr;
    TransBackgroundTableView *m_tableView = nullptr;

private:
    std::unique_ptr<UrlColumnForegroundEventHandler> m_urlHandler;
};
