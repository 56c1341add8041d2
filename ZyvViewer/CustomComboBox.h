#pragma once
// A drop-down list on a push button: a popup list with an optional search
// line that finds entries by their text or its pinyin.
#include <QPushButton>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QFrame;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMouseEvent;
class QToolButton;
class RotateButton;

class CustomComboBox : public QPushButton
{
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget *parent = nullptr);

    // Drops the old entries and shows the placeholder. False (and no new
    // entries) when ids is not empty and not one per text.
    bool setItems(const QStringList &texts, const QVariantList &ids = {});
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return m_placeholder; }
    void setSearchVisible(bool visible);
    bool isSearchVisible() const { return m_searchVisible; }

    // The full text of the current entry; empty without one.
    QString currentText() const;
    // The id of the current entry; invalid without one or without ids.
    QVariant currentId() const;
    int currentIndex() const { return m_current; }
    // The text of the entry whose id has the integer value; empty when none.
    QString textOfId(qint64 id) const;
    // Drops the choice silently.
    void resetSelection();

    // The popup's height for a number of entries.
    static int popupHeightFor(int count);
    // Indexes of the entries the search text finds, in list order.
    QList<int> search(const QString &text) const;

    QFrame *popup() const { return m_popup; }
    QLineEdit *searchLine() const { return m_searchLine; }
    QListWidget *listWidget() const { return m_list; }
    QToolButton *clearButton() const { return m_clearButton; }
    RotateButton *arrow() const { return m_arrow; }

    // Whether the small clear button may appear (over the right end, while
    // the pointer is over a box that holds a choice).
    void setClearEnabled(bool enabled);
    bool isClearEnabled() const { return m_clearEnabled; }

public slots:
    void showPopup();
    void hidePopup();
    // Drops the choice and emits sigSelected, also when there was none.
    void slotClear();
    // The user picked the entry (index into the texts).
    void choose(int index);

signals:
    void sigSelected();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The style sheet of a state: popup open or closed, a choice shown or
    // the placeholder.
    virtual QString stateStyleSheet(bool open, bool chosen) const;
    // Sets the state's sheet (again when forced: the form may have set its own).
    void applyStateStyle(bool force = false);

private:
    void updateText();
    void takePlaceholder();
    void updateClearButton();
    void applyFilter(const QString &text);
    void onItemClicked(QListWidgetItem *item);
    // Sends a press outside the popup on to the widget under it.
    void forwardPress(const QMouseEvent &press);

    QStringList m_texts;
    QVariantList m_ids;
    // The search keys of all entries in one text, entry by entry.
    struct SearchKeys {
        QString keys;
        QVector<int> starts;
        void append(const QString &key);
        // The entries whose key holds the text, in entry order.
        QList<int> find(const QString &text) const;
    };
    // Keys for Latin search texts (pinyin and initials; the text too where
    // the pinyin lacks one of its Latin runs) and for all others.
    SearchKeys m_latinKeys;
    SearchKeys m_allKeys;
    int m_current = -1;
    QString m_placeholder;
    bool m_searchVisible = false;
    bool m_placeholderTaken = false;
    bool m_clearEnabled = true;
    bool m_hovered = false;
    QString m_appliedStyle;
    QFrame *m_popup = nullptr;
    QToolButton *m_clearButton = nullptr;
    QLineEdit *m_searchLine = nullptr;
    QListWidget *m_list = nullptr;
    RotateButton *m_arrow = nullptr;
};
