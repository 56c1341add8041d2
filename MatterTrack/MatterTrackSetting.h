#pragma once
// "跟踪设置": a tracking item's procedure finish colours and its expand
// columns, edited in place inside one transaction of the main model. OK
// keeps the edits; closing the window, or destroying it still open (with its
// parent), rolls them back.
#include <QDialog>
#include <QSet>
#include <QVTTable.h>

#include <memory>

class IQVTField;
class MatterTrackEventHandler;
class PXMMatterTrackCkrDelegate;
class QAction;
class QComboBox;
class QGroupBox;
class QVTAfterUpdateFieldEventHandler;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTMoveDownAction;
class QVTMoveUpAction;
class QVTTableView;

// Set when the settings were confirmed; the item-tracking page clears it.
extern bool trackSettingChanged;

class MatterTrackSetting : public QDialog
{
    Q_OBJECT
public:
    MatterTrackSetting(quint64 craftId, QWidget *parent = nullptr);
    ~MatterTrackSetting() override;

    // Tracking items whose expand columns changed while the dialog was open.
    QSet<quint64> changedCraftIds() const { return m_changedCraftIds; }
    quint64 currentCraftId() const { return m_craftId; }

    // Empties expand values that do not fit their column's type; the number emptied.
    static int checkExpandDataValues();

    QVTTableView *colorView() const { return m_colorView; }
    QVTTableView *expandView() const { return m_expandView; }
    QVTGridDataSource *colorSource() const { return m_colorSource; }
    QVTGridDataSource *expandSource() const { return m_expandSource; }
    QComboBox *craftCombo() const { return m_craftCombo; }
    QAction *addAction() const { return m_actAdd; }
    QAction *deleteAction() const { return m_actDelete; }
    QVTMoveUpAction *moveUpAction() const { return m_actUp; }
    QVTMoveDownAction *moveDownAction() const { return m_actDown; }

public slots:
    void slotOk();
    void slotRecAdd();
    void slotRecDel();
    void slotCurrentIndexChanged(int index);
    void slotCraftExpandColumnRecordChanged(const QModelIndex &nIndex);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onExpandColumnFieldChanged(IQVTField *field, bool flag);
    QGroupBox *buildColorBox();
    QGroupBox *buildExpandBox();
    void updateDeleteEnabled();
    void rollbackTransaction();

    QVTTable m_craftTable;
    QVTTable m_expandTable;
    QVTTableView *m_colorView = nullptr;
    QVTGridDataSource *m_colorSource = nullptr;
    QVTGridDataSourceModel *m_colorModel = nullptr;
    QVTTableView *m_expandView = nullptr;
    QVTGridDataSource *m_expandSource = nullptr;
    QVTGridDataSourceModel *m_expandModel = nullptr;
    QComboBox *m_craftCombo = nullptr;
    QAction *m_actAdd = nullptr;
    QAction *m_actDelete = nullptr;
    QVTMoveUpAction *m_actUp = nullptr;
    QVTMoveDownAction *m_actDown = nullptr;
    std::unique_ptr<MatterTrackEventHandler> m_cellEvents;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_fieldHandler;
    quint64 m_craftId = 0;
    QSet<quint64> m_changedCraftIds;
    // This dialog's transaction is open on the main model.
    bool m_inTransaction = false;
};
