#pragma once

#include <QComboBox>
#include <QVariant>
#include <QVector>

class QListWidget;

// Combo box whose drop-down is a list of check boxes; the closed combo
// shows the checked entries' texts joined by ";".
class MultiComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MultiComboBox(QWidget *parent = nullptr);

    void addItem(const QVariant &data, const QString &text, bool checked);
    void clearItems();
    QVector<QVariant> checkedItemData();
    QVector<QVariant> checkedData() const { return m_checkedData; }
    QString text() const { return m_text; }
    QListWidget *listWidget() const { return m_list; }

    void hidePopup() override;

signals:
    void signalStateChanged(int state);

public slots:
    void stateChanged(int state);
    void textChanged(const QString &text);

private:
    QListWidget *m_list = nullptr;
    QLineEdit *m_edit = nullptr;
    QString m_text;
    QVector<QVariant> m_checkedData;
    bool m_updating = false;
};
