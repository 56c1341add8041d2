#pragma once
// Picks or names the curve the chosen resources are added to.
#include <QDialog>
#include <QStringList>

class QComboBox;

class PXMSelectCurveForm : public QDialog
{
    Q_OBJECT
public:
    PXMSelectCurveForm(const QStringList &names, const QString &current, QWidget *parent = nullptr);
    QString curveName() const;
    QComboBox *comboBox() const { return m_combo; }

public slots:
    void doOK();

private:
    QComboBox *m_combo = nullptr;
};
