#pragma once
// The QR code of one tracking plan beside its name; "确定" prints it.
#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QObject;
class QRWidget;

class PrintQRTrackPlan : public QDialog
{
    Q_OBJECT
public:
    // The requester does not become the parent.
    PrintQRTrackPlan(QObject *requester, quint64 planId);

    quint64 planId() const { return m_planId; }
    QString planName() const { return m_planName; }
    QString qrText() const;

    // The scan link of a plan: the collaboration address without its
    // service path, the scan page, "XJP;", project and plan id.
    static QString planQrText(quint64 planId);

public slots:
    // Closes the dialog, asks for a printer and prints code and name.
    void OnPrintSegmentTask();

private:
    QLabel *m_nameLabel;
    QDialogButtonBox *m_buttons;
    QRWidget *m_qr;
    quint64 m_planId;
    QString m_planName;
};
