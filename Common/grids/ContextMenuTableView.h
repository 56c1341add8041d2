#pragma once

#include "QVTGridEvents.h"
#include "QVTTableView.h"
#include "QVTView.h"

#include <QMap>
#include <vector>

class QMenu;
class QVTGridDataSource;
class QVTGridDataSourceModel;

// The common grid: a table-engine grid over its own data source with a
// right-click menu filled by its owner, zebra rows with value tool tips and
// a guard against copying records of different tree levels.
class ContextMenuTableView : public QVTTableView, public QVTQueryCellAttributeEvent
{
    Q_OBJECT
public:
    explicit ContextMenuTableView(QWidget *parent = nullptr);
    ~ContextMenuTableView() override;

    void initGridStyle(const QString &fileName);
    void setViews(const std::vector<QVTView> &views);
    QVTView viewAt(int index) const;
    void sortViews(const QString &expression);
    void setCurrentRecord(const QVTRecord &record);
    void setDefaultRowHeight(int pixels);
    void setCellAttributesEnabled(bool on) { m_cellAttributes = on; }

    void addMenuAction(QAction *action);
    void addMenu(QMenu *menu);
    void addMenuSeparator();
    void insertMenuAction(QAction *before, QAction *action);
    void insertMenu(QAction *before, QMenu *menu);
    void insertMenuSeparator(QAction *before);
    void removeMenuAction(QAction *action);
    QAction *menuAction(const QString &text) const;
    void setMenuEnabled(bool on);
    void setContextMenuEnabled(bool on) { setMenuEnabled(on); }
    // Zebra rows (every second row from row 0) with value tool tips; on
    // after construction.
    void setRowDecoration(bool on) { setCellAttributesEnabled(on); }
    QMenu *contextMenu() const { return m_menu; }

    static void collectRowNodes(QVTCustomRowNode *node, std::vector<QVTCustomRowNode *> &nodes);

    QVTGridDataSource *gridSource() const { return m_source; }

    void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &field,
                              const QVTRecord &record, int role, QVariant &value) override;

signals:
    void sigDragSelect();
    void tableViewReset();
    void scrollContentsBySignal(int dx, int dy);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void afterReset() override;
    void onMousePress(QMouseEvent *e) override;

    QMenu *ensureMenu();
    // Selection colours, whole-row selection, bold captions under a
    // selection, custom style and hints.
    void applySelectionLook(const QColor &bound, const QColor &noFocusBound,
                            const QColor &selectedBack, QAbstractItemView::SelectionMode mode);

    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_sourceModel = nullptr;

private:
    QMenu *m_menu = nullptr;
    QMap<QString, QAction *> m_actionsByText;
    bool m_cellAttributes = true;
};
