#pragma once
// One model element at a time: its type, name, specialty, floor and axis
// position beside the QR code of its item-tracking scan page, and its
// properties grouped in a tree grid. Exports the QR code as label images
// (one element or whole floors), sets up the label lines and prints.
#include "PrintContent.h"

#include <Edo.h>
#include <QVTModel.h>
#include <QVTTable.h>

#include <QHash>
#include <QImage>
#include <QMultiMap>
#include <QWidget>

#include <memory>

class ContextMenuTableView;
class EdoNode;
class QAction;
class QDialog;
class QLabel;
class QPrinter;
class QRWidget;
class QToolButton;

namespace Sim4DModule {

class EdoPropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit EdoPropertyPanel(QWidget *parent = nullptr);
    ~EdoPropertyPanel() override;

    void showEdo(Edo *edo, bool showDetail);
    void showEdoById(EDOID id, bool showDetail);

    // Draws the shown element's label and writes it into the folder (ending
    // with "/"), which is made when missing; true when the file was written.
    bool saveQRLabel(const QString &folder);
    // Gives the setting rows the order of the shown element's properties.
    void renumberSettings();

    EDOID currentEdoId() const { return m_edoId; }
    quint64 currentTypeId() const { return m_typeId; }
    const PrintContent &printContent() const { return *m_printContent; }
    QVTModel model() const { return m_model; }
    QVTTable propertyTable() const { return m_propTable; }
    QVTTable settingTable() const { return m_settingTable; }
    int labelHeight() const { return m_labelHeight; }
    const QMultiMap<quint64, QString> &exportNames() const { return m_exportNames; }
    QRWidget *qrWidget() const { return m_pQRWidget; }
    ContextMenuTableView *propertyGrid() const { return m_tvEdoProp; }
    QWidget *detailArea() const { return m_pQRWgtTotal; }
    QString typeText() const;
    QString nameText() const;
    QString specialtyText() const;
    QString floorText() const;
    QString axisText() const;
    bool axisShown() const;
    // The QR code as the label and the printed page show it.
    QImage qrImage() const;
    // The caption under the QR code of the label.
    QString labelCaption() const;
    // The line under the printed QR code.
    QString printText() const;
    // The label's file path in the folder (ending with "/").
    QString labelPath(const QString &folder) const;

public slots:
    void SlotSelectionChanged(QHash<quint64, EdoNode *> &hashNodes);
    void SlotExportQRImage();
    void SlotBatchExport();
    void SlotExportSetting();
    void SlotPrintQRCode();

signals:
    // A batch run ended: labels written and labels not written (bad names
    // or failed writes).
    void batchExportFinished(int written, int failed);

protected:
    // What the user is asked; a test answers instead.
    virtual QString chooseFolder();
    virtual void inform(const QString &text);
    virtual bool runDialog(QDialog *dialog);
    // Sets up the printer; false when the user cancels.
    virtual bool choosePrinter(QPrinter *printer);

private:
    struct Row
    {
        float index = 0;
        QString name;
        QString value;
        QString group;
    };

    void buildForm();
    void buildModel();
    void clearShown();
    void writeRows(std::vector<Row> rows);
    QVTRecordList labelRows() const;
    // The text of a setting row on the label; false when the row gives none.
    bool lineText(const QVTRecord &setting, QString *text) const;
    void addFixedSettingRow(const QString &name, const QString &value, double index);
    int measuredHeight(bool remember);
    QString trackKey(EDOID id) const;

    // form
    QWidget *m_pQRWgtTotal = nullptr;
    QRWidget *m_pQRWidget = nullptr;
    QToolButton *m_pToolBtnExport = nullptr;
    QToolButton *m_pBtnPrintQR = nullptr;
    QAction *m_pacExportQR = nullptr;
    QAction *m_pacBtachExport = nullptr;
    QAction *m_pacExportSetting = nullptr;
    QLabel *m_pLabelElementType = nullptr;
    QLabel *m_pLabelEDOName = nullptr;
    QLabel *m_pLabelSpecialty = nullptr;
    QLabel *m_pLabelPosition = nullptr;
    QLabel *m_pLabelAxisL = nullptr;
    QLabel *m_pLabelAxisR = nullptr;
    ContextMenuTableView *m_tvEdoProp = nullptr;

    QVTModel m_model;
    QVTTable m_propTable;
    QVTTable m_settingTable;
    EDOID m_edoId = 0;
    quint64 m_typeId = 0;
    std::shared_ptr<PrintContent> m_printContent;
    int m_labelHeight = 300;
    QMultiMap<quint64, QString> m_exportNames;
};

} // namespace Sim4DModule
