/*
 * Lets the user enter the name, play time and date range of a simulation, without touching a
 * record itself. Both constructors create the widgets with build() and then load them with fill(),
 * which connects the date signals last. From then on a date change recalculates the duration label
 * and overwrites the play time. accept() passes what values() reads to refusal() and closes the
 * dialog only when no message comes back, so callers read values() after exec() returns Accepted.
 */
#include "SimSchemeManagerEditDlg.h"

#include <KRVMessages.h>

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Sim4DModule {

namespace {

QHBoxLayout *row(QVBoxLayout *parent, const char *name)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    parent->addLayout(layout);
    return layout;
}

QLabel *label(const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

SimSchemeManagerEditDlg::SimSchemeManagerEditDlg(QWidget *parent)
    : QDialog(parent)
{
    build();
    const QDate day = QDate::currentDate().addDays(30);
    fill(QString(), 30, day, day);
}

SimSchemeManagerEditDlg::SimSchemeManagerEditDlg(const QString &name, int playSpan, const QDate &start,
                                                 const QDate &end, QWidget *parent)
    : QDialog(parent)
{
    build();
    fill(name, playSpan, start, end);
}

void SimSchemeManagerEditDlg::build()
{
    setObjectName(QStringLiteral("SimSchemeManagerEditDlg"));
    setWindowTitle(QStringLiteral("模拟方案"));
    setFixedSize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(15);
    layout->setContentsMargins(10, 20, 20, 20);
    auto fixed = [](QWidget *w) {
        w->setFixedSize(200, 25);
        return w;
    };

    QHBoxLayout *r = row(layout, "horizontalLayout");
    r->addWidget(label("label", QStringLiteral("方案名称:")));
    m_pEditName = new QLineEdit;
    m_pEditName->setObjectName(QStringLiteral("m_pEditName"));
    r->addWidget(fixed(m_pEditName));
    r->addStretch();

    r = row(layout, "horizontalLayout_2");
    r->addWidget(label("label_2", QStringLiteral("播放时间:")));
    m_pEditSeconds = new QLineEdit;
    m_pEditSeconds->setObjectName(QStringLiteral("m_pEditSeconds"));
    // Limits typing to digits. Text set by code is not held to it, and "0" passes, so refusal()
    // still has to test the value.
    m_pEditSeconds->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), m_pEditSeconds));
    r->addWidget(fixed(m_pEditSeconds));
    r->addWidget(label("label_3", QStringLiteral("(S)")));
    r->addStretch();

    auto dateEdit = [&](const char *name) {
        auto *e = new QDateEdit;
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        fixed(e);
        return e;
    };
    r = row(layout, "horizontalLayout_6");
    r->addWidget(label("label_4", QStringLiteral("开始时间:")));
    m_pEditDateStart = dateEdit("m_pEditDateStart");
    r->addWidget(m_pEditDateStart);
    r->addStretch();

    r = row(layout, "horizontalLayout_5");
    r->addWidget(label("label_5", QStringLiteral("结束时间:")));
    m_pEditDateEnd = dateEdit("m_pEditDateEnd");
    r->addWidget(m_pEditDateEnd);
    r->addStretch();

    r = row(layout, "horizontalLayout_4");
    r->addWidget(label("label_6", QStringLiteral("持续时间:")));
    m_pLabelLong = label("m_pLabelLong", QString());
    r->addWidget(m_pLabelLong);
    r->addWidget(label("label_8", QStringLiteral("(天)")));
    r->addStretch();

    r = row(layout, "horizontalLayout_3");
    r->setSpacing(5);
    r->addStretch();
    pBtnOK = new QPushButton(QStringLiteral("确定"));
    pBtnOK->setObjectName(QStringLiteral("pBtnOK"));
    pBtnCancel = new QPushButton(QStringLiteral("取消"));
    pBtnCancel->setObjectName(QStringLiteral("pBtnCancel"));
    r->addWidget(pBtnOK);
    r->addWidget(pBtnCancel);
    connect(pBtnOK, &QPushButton::clicked, this, &SimSchemeManagerEditDlg::accept);
    connect(pBtnCancel, &QPushButton::clicked, this, &SimSchemeManagerEditDlg::reject);
}

void SimSchemeManagerEditDlg::fill(const QString &name, int playSpan, const QDate &start, const QDate &end)
{
    m_pEditName->setText(name);
    m_pEditSeconds->setText(QString::number(playSpan));
    m_pEditDateStart->setDate(start);
    m_pEditDateEnd->setDate(end);
    // Both ends count: 1 and 30 June are 29 days apart and show 30, and a single day shows 1.
    m_pLabelLong->setText(QString::number(start.daysTo(end) + 1));
    // Connected after filling, so that the given play time stays.
    connect(m_pEditDateStart, &QDateEdit::dateChanged, this, &SimSchemeManagerEditDlg::updateDuration);
    connect(m_pEditDateEnd, &QDateEdit::dateChanged, this, &SimSchemeManagerEditDlg::updateDuration);
}

// A new date range resets the play time to one second per day, replacing what was typed; typing a
// play time leaves the dates alone. An end before the start gives 0 or less, for example -1 for
// the 10th to the 8th.
void SimSchemeManagerEditDlg::updateDuration()
{
    const QString days = QString::number(m_pEditDateStart->date().daysTo(m_pEditDateEnd->date()) + 1);
    m_pLabelLong->setText(days);
    m_pEditSeconds->setText(days);
}

SimSchemeManagerEditDlg::Values SimSchemeManagerEditDlg::values() const
{
    // toInt() gives 0 for an empty field or a number too large for int, and refusal() turns that
    // down as a play time.
    return {m_pEditName->text(), m_pEditSeconds->text().toInt(), m_pEditDateStart->date(), m_pEditDateEnd->date()};
}

// The order decides which message appears. Picking a reversed range sets the play time to 0 or
// less through updateDuration(), so the play time message comes first; the date check catches a
// reversed range whose play time was typed again. Equal dates pass as a one-day range.
QString SimSchemeManagerEditDlg::refusal(const Values &v)
{
    if (v.name.trimmed().isEmpty())
        return QStringLiteral("名称不能为空!");
    if (v.playSpan <= 0)
        return QStringLiteral("持续时间必须大于0!");
    if (v.start > v.end)
        return QStringLiteral("开始时间必须小于结束时间,请修改!");
    return QString();
}

// Overrides the virtual slot, so the OK button lands here. A refused entry keeps the dialog open
// with its text intact for correction.
void SimSchemeManagerEditDlg::accept()
{
    const QString text = refusal(values());
    if (!text.isEmpty()) {
        showPrompt(text, true, this);
        return;
    }
    QDialog::accept();
}

} // namespace Sim4DModule
