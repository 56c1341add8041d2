#pragma once
// A dock area over the Qt Advanced Docking System: docks are added by key
// id, placed by a layout tree (splits with sizes, tabs) or by insert
// operations, and can be tabbed, floated and hidden by the user. The saved
// state names the area's key ids; it restores only onto the same set.
#include <QByteArray>
#include <QList>
#include <QWidget>

namespace ads {
class CDockAreaWidget;
class CDockManager;
} // namespace ads

class KRVDockItem;
class XDockArea;
class XDockLayout;
class XLayoutOperation;

class KRVDockArea : public QWidget
{
    Q_OBJECT
public:
    explicit KRVDockArea(QWidget *parent = nullptr);
    ~KRVDockArea() override;

    // Registers the dock; a layout or an insert operation places it.
    void addDockItem(KRVDockItem *item);
    void removeDockItem(KRVDockItem *item);
    QList<KRVDockItem *> dockItems() const { return m_items; }
    KRVDockItem *dockItem(const QString &keyId) const;
    // The dock whose content holds the widget, or null.
    KRVDockItem *itemContaining(const QWidget *widget) const;

    // Re-applies the style sheets of the area and its docks.
    void refreshStyleSheet();

    // Replaces the arrangement by the tree; registered docks the tree does
    // not name stay unplaced. Unknown key ids are passed over.
    void applyLayout(const XDockLayout *layout);
    // A layout places the docks without the docking library's style sheet
    // and styles them all once placed: under the sheet every move of a dock
    // restyles its frames again. Off by default: contents that measure
    // themselves while being placed (a viewport fitting its camera) would
    // see other sizes.
    void setStyledOncePlaced(bool on) { m_styledOncePlaced = on; }
    // Places docks one after the other (XInsertItem, XInsertBorderItem).
    void updateLayout(const QList<XLayoutOperation *> &operations);

    QByteArray saveState() const;
    // False, with nothing changed, when the bytes are not a saved state or
    // name another set of key ids than the registered docks. A restored
    // split that leaves a dock less room than its minimum size at the area's
    // first size (a state saved in a smaller or unshown window) shares evenly.
    bool restoreState(const QByteArray &state);

    XDockArea *dockArea() const { return m_focus; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void shareStripsSoon();
    void shareStripsEvenly();
    ads::CDockAreaWidget *placeSubtree(const XDockLayout *node, ads::CDockAreaWidget *reference, int side);
    void expand(const XDockLayout *node, ads::CDockAreaWidget *firstArea);
    void applySizes(const XDockLayout *node);
    ads::CDockAreaWidget *placeItem(KRVDockItem *item, ads::CDockAreaWidget *reference, int side);
    void unplaceAll();
    QStringList sortedKeyIds() const;

    ads::CDockManager *m_manager = nullptr;
    XDockArea *m_focus = nullptr;
    QList<KRVDockItem *> m_items;
    bool m_styledOncePlaced = false;
    bool m_shareAfterRestore = false;
};
