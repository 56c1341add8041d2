/*
 * A push button that acts as a combo box, with a popup list that can be searched by text, pinyin
 * or initials. setItems() stores texts, ids and search keys in parallel, so one index means the
 * same entry in all of them and in the list's rows. Typing runs search() and hides the rows that
 * do not match; a click goes through choose(), which updates the button and emits sigSelected. The
 * popup's event filter handles closing and passes an outside press to the widget beneath.
 */
#include "CustomComboBox.h"

#include "PinyinConverter.h"
#include "RotateButton.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Used both as the rows' size hint and in popupHeightFor(), so the popup's height follows the real
// rows.
constexpr int kRowHeight = 30;
constexpr int kPopupPadding = 18;
constexpr int kPopupMaxHeight = 260;
const PinyinConverter kFullPinyin(false, false, false, false);
const PinyinConverter kInitials(true, false, false, false);
// Ends every search key. search() strips it from the query, so a match cannot run from one key
// into the next.
constexpr QChar kKeySeparator = QLatin1Char('\n');
// Matches runs of characters outside ASCII. It splits a text into its ASCII runs and tells whether
// a query needs the original text.
const QRegularExpression kNonLatin(QStringLiteral("[^\\x{0}-\\x{7f}]+"));
// Hands the release that ends a forwarded press to the press's target,
// wherever the window system sends it (the popup that took the press is
// gone by then); removes itself after the first release.
class ReleaseForwarder : public QObject
{
public:
    // Being a child of the target, the forwarder goes with it if no release arrives. It filters
    // the whole application because the release may be sent to another widget.
    explicit ReleaseForwarder(QWidget *target) : QObject(target), m_target(target) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        // The filter is removed before the copy is sent, as sendEvent() also passes application
        // filters. Deletion is deferred because this object's own method is still running.
        qApp->removeEventFilter(this);
        deleteLater();
        auto *w = qobject_cast<QWidget *>(watched);
        // A release already bound for the target or one of its children takes its normal way;
        // sending a copy too would deliver it twice.
        if (!m_target || (w && (w == m_target || m_target->isAncestorOf(w))))
            return false;
        const auto *release = static_cast<QMouseEvent *>(event);
        // The original position is relative to the watched widget, so it is recomputed from the
        // global one for the target.
        QMouseEvent copy(QEvent::MouseButtonRelease, m_target->mapFromGlobal(release->globalPos()),
                         release->globalPos(), release->button(), release->buttons(), release->modifiers());
        QCoreApplication::sendEvent(m_target, &copy);
        return true;
    }

private:
    QPointer<QWidget> m_target;
};

} // namespace

CustomComboBox::CustomComboBox(QWidget *parent) : QPushButton(parent)
{
    m_arrow = new RotateButton(this);
    // Clicks on the arrow fall through to the button, so they open the popup as well.
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrow->setAutoRaise(true);
    m_arrow->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    connect(this, &QPushButton::clicked, this, &CustomComboBox::showPopup);

    // The popup is a window of its own but still a child, so it is deleted with the box.
    m_popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    m_popup->setObjectName(QStringLiteral("CustomComboBoxPopup"));
    m_popup->setStyleSheet(QStringLiteral("#CustomComboBoxPopup{background-color: rgb(45, 48, 56);"
                                          "border: 1px solid rgb(130, 135, 144);}"
                                          "QListWidget{background: transparent; color: white; border: none;}"
                                          "QLineEdit{color: white; background: rgb(60, 63, 72);}"));
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_searchLine = new QLineEdit(m_popup);
    m_searchLine->setClearButtonEnabled(true);
    m_searchLine->setVisible(false);
    layout->addWidget(m_searchLine);
    m_list = new QListWidget(m_popup);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list);
    connect(m_searchLine, &QLineEdit::textChanged, this, &CustomComboBox::applyFilter);
    connect(m_list, &QListWidget::itemClicked, this, &CustomComboBox::onItemClicked);
    // The press that closes the popup is handed on here, not replayed by Qt.
    m_popup->setAttribute(Qt::WA_NoMouseReplay);
    m_popup->installEventFilter(this);

    m_clearButton = createClearButton(this, QStringLiteral("CustomComboBoxClear"));
    connect(m_clearButton, &QToolButton::clicked, this, &CustomComboBox::slotClear);
    setCursor(Qt::PointingHandCursor);
    updateText();
    applyStateStyle(true);
}

// Ids are optional, but if given there must be one per text: three texts with two ids are refused,
// leaving the box empty and returning false. The choice is dropped without sigSelected.
bool CustomComboBox::setItems(const QStringList &texts, const QVariantList &ids)
{
    // The old entries and the choice go first, also when the new list is
    // refused.
    const bool accepted = ids.isEmpty() || ids.size() == texts.size();
    // The form's text has to be saved before the flag is set, since the flag stops
    // takePlaceholder() from taking it later.
    takePlaceholder();
    m_placeholderTaken = true;
    m_texts = accepted ? texts : QStringList();
    m_ids = accepted ? ids : QVariantList();
    m_latinKeys = SearchKeys();
    m_allKeys = SearchKeys();
    m_list->clear();
    for (const QString &t : qAsConst(m_texts)) {
        const QString lower = t.toLower();
        const QString pinyin = kFullPinyin.textToPinyin(t).toLower();
        const QString latin = pinyin + kKeySeparator + kInitials.textToPinyin(t).toLower();
        // A Latin search text finds the text only in its Latin runs, which
        // the pinyin keeps as they are: it need not look at the text.
        bool runsInPinyin = true;
        // "ab中cd" gives the runs "ab" and "cd". If the pinyin lacks either one, the lowercased
        // text joins the Latin key so that the entry can still be found by it.
        for (const QString &run : lower.split(kNonLatin, Qt::SkipEmptyParts))
            runsInPinyin = runsInPinyin && pinyin.contains(run);
        const QString all = latin + kKeySeparator + lower;
        m_latinKeys.append(runsInPinyin ? latin : all);
        m_allKeys.append(all);
        auto *item = new QListWidgetItem(t, m_list);
        item->setSizeHint(QSize(0, kRowHeight));
        item->setToolTip(t);
    }
    m_current = -1;
    updateText();
    applyStateStyle(true);
    return accepted;
}

void CustomComboBox::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    // Marks even an empty placeholder as deliberate, so the button's text is not taken in its
    // place.
    m_placeholderTaken = true;
    updateText();
}

void CustomComboBox::setSearchVisible(bool visible)
{
    m_searchVisible = visible;
    m_searchLine->setVisible(visible);
}

QString CustomComboBox::currentText() const
{
    return m_current >= 0 ? m_texts.at(m_current) : QString();
}

QVariant CustomComboBox::currentId() const
{
    // m_ids is empty when the entries came without ids, so a valid choice can still have no id.
    return m_current >= 0 && m_current < m_ids.size() ? m_ids.at(m_current) : QVariant();
}

QString CustomComboBox::textOfId(qint64 id) const
{
    for (int i = 0; i < m_ids.size(); ++i) {
        bool ok = false;
        // An id that is not a number converts to 0, and ok keeps it from matching a search for 0.
        // Of duplicate ids the first wins.
        if (m_ids.at(i).toLongLong(&ok) == id && ok)
            return m_texts.at(i);
    }
    return QString();
}

void CustomComboBox::resetSelection()
{
    // Emits nothing, so code can reset the box silently; slotClear() adds the signal for the
    // user's click.
    m_current = -1;
    m_list->clearSelection();
    updateText();
}

void CustomComboBox::slotClear()
{
    resetSelection();
    hidePopup();
    emit sigSelected();
}

int CustomComboBox::popupHeightFor(int count)
{
    // No matches still leave room for one row: 30 * 1 + 18 = 48. Five rows give 168, and nine
    // would give 288 but are capped at 260.
    return qMin(kRowHeight * qMax(count, 1) + kPopupPadding, kPopupMaxHeight);
}

void CustomComboBox::SearchKeys::append(const QString &key)
{
    // The offset is noted before the key is added, so starts ascends, as the binary search in
    // find() requires.
    starts << keys.size();
    keys += key;
    keys += kKeySeparator;
}

QList<int> CustomComboBox::SearchKeys::find(const QString &text) const
{
    // The keys of all entries in one text, each ended by a separator no
    // search text holds: a run never spans two entries, and one scan over
    // the whole text finds them all.
    QList<int> found;
    // Keys "ab", "cab" and "x" start at 0, 3 and 7. Searching "ab" hits 0, which is entry 0, and
    // goes on from 3; it hits 4, where the first start beyond is 7, so entry 1. The text must not
    // be empty, which search() ensures.
    for (int from = 0, pos; (pos = keys.indexOf(text, from)) >= 0;) {
        const int entry = int(std::upper_bound(starts.cbegin(), starts.cend(), pos) - starts.cbegin()) - 1;
        found << entry;
        // Jumping to the next entry reports each entry once and in ascending order, which
        // applyFilter() relies on.
        from = entry + 1 < starts.size() ? starts.at(entry + 1) : keys.size();
    }
    return found;
}

QList<int> CustomComboBox::search(const QString &text) const
{
    // Per entry: its full pinyin, initials and text.
    QString q = text.trimmed().toLower();
    q.remove(kKeySeparator);
    if (q.isEmpty()) {
        QList<int> all;
        all.reserve(m_texts.size());
        for (int i = 0; i < m_texts.size(); ++i)
            all << i;
        return all;
    }
    // A query with a non-ASCII character can match only the original text, which m_allKeys holds
    // for every entry; others use the shorter Latin keys.
    return (q.contains(kNonLatin) ? m_allKeys : m_latinKeys).find(q);
}

void CustomComboBox::applyFilter(const QString &text)
{
    const QList<int> found = search(text);
    // Only rows whose state changes are touched, with updates off, so a
    // keystroke over thousands of entries stays quick.
    m_list->setUpdatesEnabled(false);
    // Walks the rows and the ascending matches together, with k at the next match due. For matches
    // 1 and 3, row 0 is hidden, row 1 shown, row 2 hidden and row 3 shown.
    for (int i = 0, k = 0; i < m_list->count(); ++i) {
        const bool show = k < found.size() && found.at(k) == i;
        if (show)
            ++k;
        // Hidden equal to show means the row is in the wrong state.
        if (m_list->isRowHidden(i) == show)
            m_list->setRowHidden(i, !show);
    }
    m_list->setUpdatesEnabled(true);
    const int shown = found.size();
    m_popup->setFixedHeight(popupHeightFor(shown) + (m_searchVisible ? m_searchLine->sizeHint().height() + 4 : 0));
}

void CustomComboBox::showPopup()
{
    m_searchLine->clear();
    // clear() signals no change when the line was already empty, so the filter is run here too; it
    // also sets the popup's height for the present entries.
    applyFilter(QString());
    m_popup->setFixedWidth(width());
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_arrow->setRotation(180);
    // Comes after show() because the style depends on the popup being visible.
    applyStateStyle();
    if (m_searchVisible)
        m_searchLine->setFocus();
}

void CustomComboBox::hidePopup()
{
    m_popup->hide();
}

void CustomComboBox::choose(int index)
{
    // The popup closes even when the index is out of range or already chosen; those cases emit no
    // signal.
    hidePopup();
    if (index < 0 || index >= m_texts.size() || index == m_current)
        return;
    m_current = index;
    updateText();
    emit sigSelected();
}

void CustomComboBox::onItemClicked(QListWidgetItem *item)
{
    // Filtering hides rows without removing them, so the row number is still the index into
    // m_texts.
    choose(m_list->row(item));
}

// Takes the button's text once, and not while an entry is chosen, when the text would be that
// entry's.
void CustomComboBox::takePlaceholder()
{
    // The text the form gave the box, the first time one is needed.
    if (!m_placeholderTaken && m_placeholder.isEmpty() && m_current < 0 && !text().isEmpty()) {
        m_placeholder = text();
        m_placeholderTaken = true;
    }
}

void CustomComboBox::updateText()
{
    takePlaceholder();
    const QString full = m_current >= 0 ? m_texts.at(m_current) : m_placeholder;
    const int room = qMax(0, width() - 40);
    // The button may show a shortened text, so the full one stays in m_texts or m_placeholder, and
    // the tooltip gives a chosen entry in full.
    setText(fontMetrics().elidedText(full, Qt::ElideRight, room));
    setToolTip(m_current >= 0 ? full : QString());
    applyStateStyle();
    updateClearButton();
}

QString CustomComboBox::stateStyleSheet(bool open, bool chosen) const
{
    const char *text = chosen ? "rgb(255, 255, 255)" : "rgb(187, 187, 187)";
    const char *border = open ? "rgb(30,145,255)" : "rgb(221,221,221)";
    const char *hover = open ? "rgb(30,145,255)" : "rgb(187,187,187)";
    return QStringLiteral("QPushButton{background-color: transparent;border-radius:4px;padding-left:15px;"
                          "padding-right:24px;text-align:left;color: %1;border:1px solid %2;}"
                          "QPushButton:hover{border:1px solid %3;}")
        .arg(QLatin1String(text), QLatin1String(border), QLatin1String(hover));
}

void CustomComboBox::applyStateStyle(bool force)
{
    // A new sheet only when the state's differs from the one set last.
    const QString sheet = stateStyleSheet(m_popup && m_popup->isVisible(), m_current >= 0);
    if (!force && sheet == m_appliedStyle)
        return;
    m_appliedStyle = sheet;
    setStyleSheet(sheet);
}

void CustomComboBox::setClearEnabled(bool enabled)
{
    m_clearEnabled = enabled;
    updateClearButton();
}

void CustomComboBox::updateClearButton()
{
    if (!m_clearButton)
        return;
    // The clear button and the arrow share the right edge, so exactly one of them is meant to
    // show.
    const bool show = m_clearEnabled && m_hovered && m_current >= 0 && isEnabled();
    m_clearButton->setVisible(show);
    m_arrow->setVisible(!show);
}

void CustomComboBox::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    m_hovered = true;
    updateClearButton();
}

void CustomComboBox::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_hovered = false;
    updateClearButton();
}

void CustomComboBox::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // At 200 by 30 the arrow is 22 square at (172, 4) and the clear button sits at (178, 7).
    const int side = qMax(8, height() - 8);
    m_arrow->setGeometry(width() - side - 6, (height() - side) / 2, side, side);
    m_clearButton->move(width() - 16 - 6, (height() - 16) / 2);
    // The room for the text depends on the width, so it is shortened anew.
    updateText();
}

void CustomComboBox::forwardPress(const QMouseEvent &press)
{
    const QPoint global = press.globalPos();
    QWidget *target = QApplication::widgetAt(global);
    if (!target || target->window() == m_popup) {
        // Not every platform tells which window lies there: the box's own.
        QWidget *top = window();
        const QPoint local = top->mapFromGlobal(global);
        // childAt() gives null where the window has no child, and then the window itself takes the
        // press.
        target = top->rect().contains(local) ? top->childAt(local) : nullptr;
        if (!target && top->rect().contains(local))
            target = top;
    }
    if (!target)
        return;
    QMouseEvent copy(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, press.button(), press.buttons(),
                     press.modifiers());
    // Set up before the press is sent, so a release that arrives while the press is still being
    // handled is caught too.
    new ReleaseForwarder(target);
    QCoreApplication::sendEvent(target, &copy);
}

bool CustomComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup && event->type() == QEvent::MouseButtonPress) {
        // A press outside closes the popup and reaches the control there;
        // one on the box itself only closes it.
        const auto *press = static_cast<QMouseEvent *>(event);
        if (!m_popup->rect().contains(press->pos())) {
            // Hidden first, so that the lookup in forwardPress() can find the widget underneath.
            hidePopup();
            if (!rect().contains(mapFromGlobal(press->globalPos())))
                forwardPress(*press);
            return true;
        }
    }
    // Resetting on the hide event covers every way the popup closes, whether by a choice, an
    // outside press or a call to hidePopup().
    if (watched == m_popup && event->type() == QEvent::Hide) {
        m_arrow->setRotation(0);
        applyStateStyle();
    }
    return QPushButton::eventFilter(watched, event);
}
