#pragma once

#include <QMap>
#include <QToolButton>

class QActionGroup;
class QMenu;

// Tool button whose menu pops up on the first click; actions may sit in
// exclusive groups and the button can show the checked action's text.
class InstantPopupButton : public QToolButton
{
    Q_OBJECT
public:
    explicit InstantPopupButton(QWidget *parent = nullptr);

    QAction *addTextAction(const QString &text, bool checkable, int groupId);
    void addAction(QAction *action, int groupId);
    QAction *addSection(const QIcon &icon, const QString &text);
    QAction *addSection(const QString &text);
    QAction *addSeparator();
    void clearActions();
    QActionGroup *actionGroup(int groupId) const;
    QAction *checkedAction() const;
    QList<QAction *> menuActions() const;
    QMenu *menu() const { return m_menu; }
    void setShowCheckedText(bool show) { m_showCheckedText = show; }

public slots:
    void SlotActionToggled(bool bChecked);

private:
    QActionGroup *groupFor(int groupId);
    void appendToMenu(QAction *action);

    QMenu *m_menu = nullptr;
    QMap<int, QActionGroup *> m_groups;
    bool m_showCheckedText = false;
};
