#pragma once
// Up to ten members of the project's unit, chosen from a list narrowed by
// part of their name; members are kept by their cloud user id.
#include <QDialog>
#include <QSet>
#include <QVector>
#include <QVTRecord.h>

class LineEditEx;
class QListWidget;
class QPushButton;
class QToolButton;

class MemberSelectDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxMembers = 10;

    explicit MemberSelectDlg(QWidget *parent = nullptr);
    ~MemberSelectDlg() override;

    // Ids joined by ","; ids without a member are dropped. Before initUi.
    void setSelectedMembers(const QString &ids);
    void initUi();
    // The selected ids joined by "," in the order of their member records.
    QString selectedMembers() const;
    QString selectedMemberNames() const;

    QListWidget *memberList() const { return m_list; }
    LineEditEx *searchField() const { return m_search; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private slots:
    void onCheckChanged(int state);
    void onFilter(const QString &text);
    void onClear();
    void onFocusIn();
    void onFocusOut();

private:
    void addMemberRows(const QVector<QVTRecord> &members);

    QListWidget *m_list = nullptr;
    LineEditEx *m_search = nullptr;
    QPushButton *m_ok = nullptr;
    QToolButton *m_searchIcon = nullptr;
    QToolButton *m_clear = nullptr;
    QSet<QString> m_selection;
};
