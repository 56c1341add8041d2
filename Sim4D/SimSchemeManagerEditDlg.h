#pragma once
// Name, play time and date range of one simulation, checked on OK.
#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Sim4DModule {

class SimSchemeManagerEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit SimSchemeManagerEditDlg(QWidget *parent = nullptr);
    SimSchemeManagerEditDlg(const QString &name, int playSpan, const QDate &start, const QDate &end,
                            QWidget *parent = nullptr);

    struct Values
    {
        QString name;
        int playSpan = 0;
        QDate start;
        QDate end;
    };
    Values values() const;

    // The first refusal of the values, empty when they pass.
    static QString refusal(const Values &values);

    void accept() override;

private:
    void build();
    void fill(const QString &name, int playSpan, const QDate &start, const QDate &end);
    void updateDuration();

    QLineEdit *m_pEditName = nullptr;
    QLineEdit *m_pEditSeconds = nullptr;
    QDateEdit *m_pEditDateStart = nullptr;
    QDateEdit *m_pEditDateEnd = nullptr;
    QLabel *m_pLabelLong = nullptr;
    QPushButton *pBtnOK = nullptr;
    QPushButton *pBtnCancel = nullptr;
};

} // namespace Sim4DModule
