#pragma once
// The element tree: a search box over a tree of the project's elements,
// filled from floors or flow segments with element types, or from an
// explicit set of elements. Reports every user selection as a floor ->
// element-id table.
#include "EdoTreeTypes.h"

#include <QItemSelection>
#include <QWidget>

#include <functional>

class QTreeView;
class QueryLineEdit;
class TreeDataModel;

class EdoTreeView : public QWidget
{
    Q_OBJECT
public:
    using ModifierQuery = std::function<Qt::KeyboardModifiers()>;

    explicit EdoTreeView(QWidget *parent = nullptr);
    ~EdoTreeView() override;

    void showFloorElementTypes(const QSet<UINT64> &floorIds, const QSet<UINT64> &elementTypeIds);
    void showSegmentElementTypes(const QSet<UINT64> &segmentIds, const QSet<UINT64> &elementTypeIds);
    void showEdos(const FloorEdoIds &edos);
    // Mirrors a selection made elsewhere; emits nothing.
    void selectEdos(const QHash<EDOID, Edo *> &edos);
    void setSegmentMode(bool on) { m_segmentMode = on; }
    bool segmentMode() const { return m_segmentMode; }
    void clearTree();
    void refreshView();

    // The keyboard state read when a selection changes (the keyboard's own by default).
    void setModifierQuery(ModifierQuery query) { m_modifiers = std::move(query); }

    QueryLineEdit *searchBox() const { return m_search; }
    QTreeView *treeView() const { return m_tree; }
    TreeDataModel *model() const { return m_model; }
    bool isBuilt() const { return m_built; }

signals:
    void sigSelectedEDOIds(const QHash<FLOORID, QSet<EDOID>> &hashEdos);

public slots:
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void slotQueryEDOs();
    void slotClearQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildWhenVisible();
    FloorTypeEdoHash filteredEdos() const;
    void showBuilt(const FloorTypeEdoHash &data);
    void attachModel();
    void markSubtree(const QModelIndex &index, bool selected);

    QueryLineEdit *m_search = nullptr;
    QTreeView *m_tree = nullptr;
    TreeDataModel *m_model = nullptr;
    bool m_built = false;
    QSet<UINT64> m_floors;
    QSet<UINT64> m_segments;
    QSet<UINT64> m_elementTypes;
    FloorEdoIds m_edos;
    bool m_segmentMode = false;
    ModifierQuery m_modifiers;
};
