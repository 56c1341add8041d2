#pragma once
// A form of the bill-quantity tools: a tool bar with a filter pop-up, a
// summary pop-up and two tool buttons above a grid. Layout, texts and
// styling only; nothing in the program constructs it.
#include <QDate>
#include <QMainWindow>

class ContextMenuTableView;
class InstantPopupButton;
class QAction;
class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class ToolBar;

class BillQty : public QMainWindow
{
    Q_OBJECT
public:
    struct Form {
        QAction *m_pacFilter = nullptr;
        QAction *m_pacNoFilter = nullptr;
        QWidget *centralwidget = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        QWidget *m_toolWidget = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        InstantPopupButton *m_btnFoldLevel = nullptr;
        InstantPopupButton *m_btnCurveType = nullptr;
        QFrame *line_2 = nullptr;
        QToolButton *m_btnStatistics = nullptr;
        QToolButton *m_btnStatistics_2 = nullptr;
        ContextMenuTableView *tableView = nullptr;
        ToolBar *m_toolBar = nullptr;

        void setupUi(QMainWindow *window);
        void retranslateUi(QMainWindow *window);
    };

    explicit BillQty(QWidget *parent = nullptr);
    ~BillQty() override;

    const Form &form() const { return *m_form; }

public slots:
    void slotTimeLineScope(const QDate &startDate, const QDate &endDate);

private:
    Form *m_form;
};
