#pragma once
// Choosing the plans and the folder of their locating drawings.
#include <QDialog>
#include <QList>
#include <QVTRecord.h>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class ExportTrackPlanDwgWgt : public QDialog
{
    Q_OBJECT
public:
    // Lists the plans of the parent plan page's grid, in its order; without
    // such a parent those of matter_track by order_no.
    explicit ExportTrackPlanDwgWgt(QWidget *parent = nullptr);

    // One unchecked item per plan, in the given order; the folder field
    // shows the folder of this run.
    void fillPlans(const QList<QVTRecord> &plans);
    QList<quint64> checkedPlanIds() const;

    QListWidget *planList() const { return m_listTrackPlan; }
    // Stands in for the folder dialog of "..." (parent, caption, start
    // folder; an empty answer cancels); empty restores the dialog.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    static void setFolderChooser(FolderChooser chooser);
    QLineEdit *folderEdit() const { return m_editSavePath; }

public slots:
    void SlotBrowse();
    void SlotCheckedAll();
    void SlotUncheckedAll();
    void accept() override;

private:
    void setAllChecked(bool on);

    QListWidget *m_listTrackPlan;
    QLineEdit *m_editSavePath;
    QPushButton *m_btnBrowse, *m_btnSelectAll, *m_btnDeselectAll, *m_btnOK, *m_btnCancel;
};
