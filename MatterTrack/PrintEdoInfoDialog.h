#pragma once
// The tracking label of a component or one of its elements: the QR code of
// its scan page beside the chosen lines, and the property list to choose
// and order them.
#include "TrackLabelContent.h"

#include <QDialog>
#include <QPair>
#include <QVTFieldEventHandlers.h>
#include <QVTModel.h>
#include <QVTTable.h>
#include <QVector>

#include <memory>

class QAction;
class QItemSelection;
class QRWidget;
class QVBoxLayout;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class PrintEdoInfoDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PrintEdoInfoDialog(bool exportCaptions, QWidget *parent = nullptr);
    ~PrintEdoInfoDialog() override;

    // Puts the scan link of the detail key into the QR code.
    void setQRCode(const QString &projectId, const QString &detailKey);
    // Fills the property list and the label lines; element 0 for none.
    void setPrintInfo(const QVector<QPair<QString, QString>> &lines, quint64 edoId);

    // The label as the caller renders it.
    QWidget *m_pPrintArea = nullptr;
    // Build from the remembered names; OK stores the chosen ones.
    bool m_bUseLastSelection = false;

    QRWidget *qrWidget() const { return m_qr; }
    QVTTableView *propertyView() const { return m_view; }
    QVTTable propertyTable() const { return m_table; }
    const TrackLabelContent &content() const { return m_content; }
    // The label lines as shown, "name :" and value.
    QList<QPair<QString, QString>> shownLines() const;
    QAction *upAction() const { return m_up; }
    QAction *downAction() const { return m_down; }

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void slotOk();
    void slotUp();
    void slotDown();
    void slotSelectionChanged(const QItemSelection &selection);

private:
    void initPropertyModel();
    void initPrintArea();
    QWidget *initPropertyPane();
    void initUI(bool exportCaptions, QWidget *pane);
    void clearContent();
    void writeRows();
    void showLabels();
    void onIsPrintChanged(IQVTField *field, bool flag);
    int selectedRowId() const;
    void move(bool up);

    QRWidget *m_qr = nullptr;
    QVTModel m_model;
    QVTTable m_table;
    QVTTableView *m_view = nullptr;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_gridModel = nullptr;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_isPrint;
    QVBoxLayout *m_names = nullptr;
    QVBoxLayout *m_values = nullptr;
    QAction *m_up = nullptr;
    QAction *m_down = nullptr;
    TrackLabelContent m_content;
    bool m_writing = false;
};
