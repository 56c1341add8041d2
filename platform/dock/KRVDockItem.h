#pragma once
// One dock of a `KRVDockArea`: a widget with a title bar, known to the area
// by its key id. Hidden and shown by `setVisible` (a slot, so a toggle
// action can drive it); `visibleStateChanged` follows every change, and the
// title bar's close button also says `closeButtonClicked(false)`.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class KRVDockArea;
class QAction;
class QVBoxLayout;
class QWidget;
class XDockItem;
class XDockTitleBar;

class KRVDockItem : public QObject
{
    Q_OBJECT
public:
    explicit KRVDockItem(QWidget *widget = nullptr, QObject *parent = nullptr);
    ~KRVDockItem() override;

    void setTitle(const QString &title);
    QString title() const;
    void setKeyId(const QString &keyId);
    QString keyId() const { return m_keyId; }

    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }

    void setStyleSheet(const QString &styleSheet);
    void setWindowFlags(Qt::WindowFlags flags);
    Qt::WindowFlags windowFlags() const { return m_windowFlags; }

    bool isHidden() const;
    bool isVisible() const { return !isHidden(); }

    // Actions that belong to the item (a view menu shows them); the item
    // itself does nothing with them.
    void addAction(QAction *action);
    void removeAction(QAction *action);
    QList<QAction *> actions() const { return m_actions; }

    XDockItem *dockItem() const;
    XDockTitleBar *titleBarWidget() const { return m_titleBar; }
    // Replaces the title bar; the item owns the new one.
    void setTitleBarWidget(XDockTitleBar *titleBar);

    KRVDockArea *area() const { return m_area; }

public slots:
    void setVisible(bool visible);

signals:
    void closeButtonClicked(bool checked);
    void visibleStateChanged(bool visible);

private:
    friend class KRVDockArea;
    void setArea(KRVDockArea *area) { m_area = area; }
    void connectTitleBar();
    // Says visibleStateChanged when the shown state differs from the last one said.
    void syncVisible();

    QString m_keyId;
    QPointer<XDockItem> m_dock;
    QWidget *m_container = nullptr;
    QVBoxLayout *m_layout = nullptr;
    XDockTitleBar *m_titleBar = nullptr;
    QPointer<QWidget> m_widget;
    QList<QAction *> m_actions;
    Qt::WindowFlags m_windowFlags;
    KRVDockArea *m_area = nullptr;
    bool m_lastVisible = false;
};
