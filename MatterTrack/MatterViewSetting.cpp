/*
 * Builds a small dialog of three check boxes with a confirm and a cancel button. A caller sets the
 * boxes, runs the dialog and reads the boxes back once it was accepted. The check boxes themselves
 * hold the state, so after a cancel they still show what the user last ticked.
 */
#include "MatterViewSetting.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>

MatterViewSetting::MatterViewSetting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MatterViewSetting"));
    setWindowTitle(tr("显示设置"));
    resize(221, 157);
    // Equal minimum and maximum sizes pin the dialog at 221 by 157.
    setMinimumSize(221, 157);
    setMaximumSize(221, 157);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    // The dialog is the parent of each box and deletes it. The object name goes through
    // QLatin1String, so it has to stay Latin-1.
    const auto box = [this](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_pChBoxPlanDate = box("m_pChBoxPlanDate", tr("计划完成时间"));
    m_pChBoxRealDate = box("m_pChBoxRealDate", tr("实际完成时间"));
    m_pChBoxTracker = box("m_pChBoxTracker", tr("跟踪人"));
    m_pBtnOk = new QPushButton(tr("确定"), this);
    m_pBtnOk->setObjectName(QStringLiteral("m_pBtnOk"));
    m_pBtnCancel = new QPushButton(tr("取消"), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    grid->addWidget(m_pChBoxPlanDate, 0, 0);
    grid->addWidget(m_pChBoxRealDate, 1, 0);
    grid->addWidget(m_pChBoxTracker, 2, 0);
    grid->addWidget(m_pBtnOk, 3, 0);
    // The expanding spacer in column 1 pushes the two buttons to opposite edges.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 1);
    grid->addWidget(m_pBtnCancel, 3, 2);
    connect(m_pBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Leaves the close button as the only title-bar button asked for; closing that way rejects the
    // dialog, as the cancel button does.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
}

MatterViewSetting::~MatterViewSetting() = default;

void MatterViewSetting::setPlanDateShown(bool on) { m_pChBoxPlanDate->setChecked(on); }
void MatterViewSetting::setRealDateShown(bool on) { m_pChBoxRealDate->setChecked(on); }
void MatterViewSetting::setTrackerShown(bool on) { m_pChBoxTracker->setChecked(on); }
bool MatterViewSetting::isPlanDateShown() const { return m_pChBoxPlanDate->isChecked(); }
bool MatterViewSetting::isRealDateShown() const { return m_pChBoxRealDate->isChecked(); }
bool MatterViewSetting::isTrackerShown() const { return m_pChBoxTracker->isChecked(); }
