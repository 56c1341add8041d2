#pragma once
// The label settings: which properties a QR label carries, in which size
// and weight. The edits are made inside a transaction of the panel's model
// that Cancel rolls back.
#include <QDialog>
#include <QVTModel.h>

class ContextMenuTableView;
class QPushButton;
class QVTMoveDownAction;
class QVTMoveUpAction;

namespace Sim4DModule {

class EdoPropertyPanel;

class ExportQRSettingDlg : public QDialog
{
    Q_OBJECT
public:
    ExportQRSettingDlg(QVTModel model, EdoPropertyPanel *panel);
    ~ExportQRSettingDlg() override;

    void initGrid();
    ContextMenuTableView *grid() const { return m_tbvSetting; }
    QVTMoveUpAction *moveUpAction() const { return m_moveUp; }
    QVTMoveDownAction *moveDownAction() const { return m_moveDown; }

public slots:
    void accept() override;
    void reject() override;

private:
    QVTModel m_model;
    ContextMenuTableView *m_tbvSetting = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QVTMoveUpAction *m_moveUp = nullptr;
    QVTMoveDownAction *m_moveDown = nullptr;
};

} // namespace Sim4DModule
