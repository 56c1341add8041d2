#pragma once
// Delegate of the tracking details grid: the tracker cells get a drop-down
// check list of the unit's members and an ellipsis that opens the member
// dialog; every choice is written at once as user cloud ids.
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVTDefaultItemDelegate.h>
#include <QVTRecord.h>

class QVTGridDataSource;

class MatterTrackPersonSelectorDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    MatterTrackPersonSelectorDelegate(QVTGridDataSource *source, QObject *parent = nullptr);
    ~MatterTrackPersonSelectorDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const override;
    int editStyle(QVTCustomRowNode *node, int column, bool readOnly) const override;
    using QVTDefaultItemDelegate::editStyle;
    void initComboBox(QComboBox *combo, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // "U__<procedure>" of a tracker column, else "".
    QString trackerField(int column) const;
    // Undeleted members by user_cloud_id as text; a repeated id takes the later name.
    static QList<QPair<QString, QString>> memberChoices();
    // Ids of members that exist and are not all removed.
    static QSet<QString> liveIds(const QSet<QString> &ids);
    // The procedure row's track_user of the component and procedure.
    static QString trackUser(quint64 componentId, const QString &trackerField);

    QSet<QString> chosen() const { return m_chosen; }

public slots:
    void slotCheckBoxChanged();
    void doComboBoxActivated(int index);
    void buttonClicked();

private:
    void fillCheckList(QComboBox *combo, QVTCustomRowNode *node, const QString &field) const;

    QVTGridDataSource *m_source;
    mutable QVTRecord m_row;
    mutable QSet<QString> m_chosen;
};
