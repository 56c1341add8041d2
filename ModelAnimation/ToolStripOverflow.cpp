/*
 * Fits a row of tools into whatever width its strip is given. Resize and show events of the strip
 * reach refit through the event filter; it measures the layout's widgets, hides a tail of them and
 * records that tail in m_hidden. The overflow menu is built from that list just before it opens,
 * so labels, enabled states and combo entries are those of the moment. The hidden widgets are held
 * by guarded pointers, so one deleted after a refit drops out.
 */
#include "ToolStripOverflow.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>

ToolStripOverflow::ToolStripOverflow(QWidget *strip, QHBoxLayout *layout)
    : QObject(strip), m_strip(strip), m_layout(layout)
{
    m_button = new QToolButton(strip);
    m_button->setObjectName(QStringLiteral("m_btnToolOverflow"));
    m_button->setText(QStringLiteral("»"));
    // A line drawing like the other tools: two chevrons.
    QPixmap chevrons(24, 24);
    chevrons.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter p(&chevrons);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 110, 170), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int x : {5, 12})
            p.drawPolyline(QPolygonF({QPointF(x, 6), QPointF(x + 6, 12), QPointF(x, 18)}));
    }
    m_button->setIcon(QIcon(chevrons));
    m_button->setIconSize(QSize(24, 24));
    m_button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_button->setToolTip(QStringLiteral("更多"));
    m_button->setFixedSize(24, 48);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_button);
    m_button->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ToolStripOverflow::fillMenu);
    m_layout->addWidget(m_button);
    m_button->hide();
    // The strip takes the width it is given, not the width of all its tools.
    strip->setSizePolicy(QSizePolicy::Ignored, strip->sizePolicy().verticalPolicy());
    strip->installEventFilter(this);
}

QList<QWidget *> ToolStripOverflow::hiddenWidgets() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &w : m_hidden)
        if (w)
            list.append(w);
    return list;
}

bool ToolStripOverflow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        refit();
    return QObject::eventFilter(watched, event);
}

void ToolStripOverflow::refit()
{
    // Showing and hiding widgets below can send the strip new events, which would come back here
    // while m_hidden is half filled.
    if (m_fitting)
        return;
    m_fitting = true;
    const QMargins margins = m_layout->contentsMargins();
    const int spacing = std::max(0, m_layout->spacing());
    const int room = m_strip->width() - margins.left() - margins.right();
    // Widths as the layout would give them, visible or not.
    QList<QPair<QWidget *, int>> items;
    int total = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *w = m_layout->itemAt(i)->widget();
        if (!w || w == m_button)
            continue;
        // The size hint is capped by the maximum and then raised to the minimum: hint 80, maximum
        // 60 and minimum 24 give 60.
        const int width = std::max(w->minimumWidth(), std::min(w->sizeHint().width(), w->maximumWidth()));
        items.append({w, width});
        total += (total ? spacing : 0) + width;
    }
    const bool overflow = total > room;
    // The button needs its place only when something is cut. With room 100, button 24, spacing 4
    // and three tools of 40, total is 128 and limit 72; the second tool would end at 84, so only
    // the first stays.
    const int limit = overflow ? room - m_button->width() - spacing : room;
    m_hidden.clear();
    int x = 0;
    bool cut = false;
    for (int i = 0; i < items.size(); ++i) {
        QWidget *w = items[i].first;
        const int end = x + (x ? spacing : 0) + items[i].second;
        // A separator right before the cut goes with it.
        const bool lastBeforeCut = qobject_cast<QFrame *>(w) && !qobject_cast<QToolButton *>(w) &&
                                   i + 1 < items.size() && end + spacing + items[i + 1].second > limit;
        // Once cut, the widgets that follow are hidden too, even a narrower one that would fit, so
        // the strip's order carries on in the menu.
        if (!cut && (end > limit || lastBeforeCut))
            cut = true;
        w->setVisible(!cut);
        if (cut)
            m_hidden.append(w);
        else
            x = end;
    }
    m_button->setVisible(overflow);
    m_fitting = false;
}

void ToolStripOverflow::fillMenu()
{
    m_menu->clear();
    for (QWidget *w : hiddenWidgets()) {
        if (auto *button = qobject_cast<QToolButton *>(w)) {
            QList<QAction *> entries = button->menu() ? button->menu()->actions() : button->actions();
            // An InstantPopup button does nothing but open its entries, so a sub-menu replaces it;
            // other buttons get a click entry and, if they have entries, a sub-menu besides.
            if (!entries.isEmpty() && button->popupMode() == QToolButton::InstantPopup) {
                QMenu *sub = m_menu->addMenu(button->icon(), button->text().remove(QLatin1Char(' ')));
                sub->addActions(entries);
                continue;
            }
            QAction *a = m_menu->addAction(button->icon(), button->text(), button, &QToolButton::click);
            a->setEnabled(button->isEnabled());
            if (!entries.isEmpty()) {
                QMenu *sub = m_menu->addMenu(button->text() + QStringLiteral(" …"));
                sub->addActions(entries);
            }
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QMenu *sub = m_menu->addMenu(combo->currentText());
            for (int i = 0; i < combo->count(); ++i)
                sub->addAction(combo->itemText(i), combo, [combo, i] { combo->setCurrentIndex(i); });
        } else if (qobject_cast<QFrame *>(w) && !m_menu->actions().isEmpty() && !m_menu->actions().last()->isSeparator()) {
            // Frames become separators only after another entry, so none leads the menu and none
            // follows another.
            m_menu->addSeparator();
        }
    }
}
