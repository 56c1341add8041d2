#pragma once
// A wide push button with a check mark before it; a click opens its menu at
// the button's top right corner.
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCheckBox;
class QPushButton;

class PopupMenuButton : public QWidget
{
    Q_OBJECT
public:
    explicit PopupMenuButton(QWidget *parent = nullptr);
    PopupMenuButton(QMenu *menu, QWidget *parent);

    // The button does not take the menu over.
    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }
    void setText(const QString &text);
    QString text() const;
    void setIcon(const QIcon &icon);
    void setChecked(bool checked);
    bool isChecked() const;
    QPushButton *pushButton() const { return m_button; }
    // Where the menu opens for a click at the global cursor position: the
    // push button's top right corner on the screen.
    QPoint menuPosition(const QPoint &globalCursor) const;

public slots:
    void slotClicked();

private:
    QPointer<QMenu> m_menu;
    QCheckBox *m_check = nullptr;
    QPushButton *m_button = nullptr;
};
