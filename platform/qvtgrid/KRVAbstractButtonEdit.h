#pragma once
// Line edit with a "..." button; the button reports the cell it edits.
#include <QModelIndex>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QToolButton;

class KRVAbstractButtonEdit : public QWidget
{
    Q_OBJECT
public:
    explicit KRVAbstractButtonEdit(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *button() const { return m_button; }
    // A drop-down list in place of the line edit, made on first use (for a
    // delegate that offers both a list and the ellipsis).
    QComboBox *dropDown();
    bool hasDropDown() const { return m_combo != nullptr; }
    QString text() const;
    void setText(const QString &text);
    void setIndex(const QModelIndex &index) { m_index = index; }
    QModelIndex index() const { return m_index; }

signals:
    void ellipsisButtonClicked(const QModelIndex &index);

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QComboBox *m_combo = nullptr;
    QPersistentModelIndex m_index;
};

// Colour editor: a swatch button that opens the colour dialog.
class KRVColorEdit : public QWidget
{
    Q_OBJECT
public:
    explicit KRVColorEdit(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QToolButton *button() const { return m_button; }

signals:
    void colorChosen(const QColor &c);

private:
    QToolButton *m_button;
    QColor m_color;
};
