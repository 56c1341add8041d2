/*
 * Builds two cell editors out of child widgets, each passing its focus to the child that takes the
 * input. The ellipsis button reports the index last given to setIndex, so that has to be set
 * before a click. The colour editor runs its dialog itself and signals only after storing the
 * choice.
 */
#include "KRVAbstractButtonEdit.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

KRVAbstractButtonEdit::KRVAbstractButtonEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    m_edit->setFrame(false);
    m_button->setText(QStringLiteral("..."));
    // Clicking the button leaves the focus in the text.
    m_button->setFocusPolicy(Qt::NoFocus);
    l->addWidget(m_edit, 1);
    l->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, [this] { emit ellipsisButtonClicked(m_index); });
}

// The line edit is hidden, not deleted: text and setText still work on it, not on the list.
QComboBox *KRVAbstractButtonEdit::dropDown()
{
    if (!m_combo) {
        m_combo = new QComboBox(this);
        m_combo->setFrame(false);
        static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_combo, 1);
        m_edit->hide();
        setFocusProxy(m_combo);
    }
    return m_combo;
}

QString KRVAbstractButtonEdit::text() const
{
    return m_edit->text();
}

void KRVAbstractButtonEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

KRVColorEdit::KRVColorEdit(QWidget *parent) : QWidget(parent), m_button(new QToolButton(this))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    l->addWidget(m_button);
    setFocusProxy(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_color, this);
        // A cancelled dialog returns an invalid colour, which leaves the old one in place.
        if (c.isValid()) {
            setColor(c);
            emit colorChosen(c);
        }
    });
}

void KRVColorEdit::setColor(const QColor &c)
{
    m_color = c;
    m_button->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1;").arg(c.name()) : QString());
}
