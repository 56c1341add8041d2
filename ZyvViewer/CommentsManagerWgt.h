#pragma once
// The record panel "批注管理": the model comments with two links per row,
// the description and "查看", both opening the comment popup.
#include "ComponentWidgetBase.h"

#include <QPointer>
#include <memory>

class CommentsDescription;
class QPushButton;
class QVBoxLayout;
class UrlColumnForegroundEventHandler;

class CommentsManagerWgt : public ComponentWidgetBase
{
    Q_OBJECT
public:
    explicit CommentsManagerWgt(QWidget *parent = nullptr);
    ~CommentsManagerWgt() override;

    void init() override;
    CommentsDescription *description() const { return m_pDescription; }
    // The row's link button of a column (1 or 4); null when none.
    QPushButton *linkButton(int row, int column) const;

public slots:
    void slotUpdateView();
    void slotUpdateUrlColumn();
    void slotDetail();

private:
    void addLink(const QModelIndex &index, const QString &text, quint64 id, int column);

    QVBoxLayout *verticalLayout = nullptr;
    TransBackgroundTableView *m_tableView = nullptr;
    QPointer<CommentsDescription> m_pDescription;
    std::unique_ptr<UrlColumnForegroundEventHandler> m_urlHandler;
};
