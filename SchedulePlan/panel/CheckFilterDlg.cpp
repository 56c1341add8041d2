/*
 * Lays out captioned read-only fields and fills them once, in the constructor, from the texts the
 * caller passes. It offers no buttons and hands no choice back.
 */
#include "CheckFilterDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Sim4DModule {

CheckFilterDlg::CheckFilterDlg(const QHash<int, QString> &texts, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CheckFilterDlg"));
    resize(360, 400);
    setMinimumSize(360, 400);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowTitle(tr("过滤条件"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    // The common minimum width makes the fields start at the same left edge, as long as no caption
    // needs more than 80 pixels.
    auto row = [&](const QString &caption, QWidget *field) {
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        auto *label = new QLabel(caption, this);
        label->setMinimumWidth(80);
        h->addWidget(label);
        h->addWidget(field);
        layout->addLayout(h);
    };
    m_time = new QLineEdit(this);
    m_state = new QLineEdit(this);
    m_critical = new QLineEdit(this);
    m_segments = new QTextEdit(this);
    for (QLineEdit *e : {m_time, m_state, m_critical})
        e->setReadOnly(true);
    m_segments->setReadOnly(true);
    row(tr("时间："), m_time);
    row(tr("任务状态："), m_state);
    row(tr("关键路径："), m_critical);
    row(tr("流水段："), m_segments);
    // The keys 1 to 4 select time, state, critical path and segments. value() returns an empty
    // string for a missing key, so that field stays blank.
    m_time->setText(texts.value(1));
    m_state->setText(texts.value(2));
    m_critical->setText(texts.value(3));
    m_segments->setPlainText(texts.value(4));
}

CheckFilterDlg::~CheckFilterDlg() = default;

} // namespace Sim4DModule
