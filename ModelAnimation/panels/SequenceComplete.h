#pragma once

#include <QWidget>

#include <cstdint>

class AniAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

// Collapsible "one element after another" options embedded in several
// property panels: the axis the related elements are staggered along, the
// sub-effects that run element by element and, for transform actions, the
// random ranges of each element's start. It keeps only the shown action's
// id and looks the action up again on every change, so a deleted action is
// never touched.
class SequenceComplete : public QWidget
{
    Q_OBJECT
public:
    explicit SequenceComplete(QWidget *parent = nullptr);
    ~SequenceComplete() override;

    void setAniAction(AniAction *action);
    uint32_t actionId() const { return m_actionId; }

    QToolButton *toolButton() const { return m_toolButton; }
    QComboBox *orderCombo() const { return m_comboOrder; }
    QCheckBox *moveOrder() const { return m_moveOrder; }
    QCheckBox *rotateOrder() const { return m_rotateOrder; }
    QCheckBox *scaleOrder() const { return m_scaleOrder; }
    QCheckBox *otherOrder() const { return m_otherOrder; }
    QLineEdit *moveRandomValue() const { return m_moveRandomValue; }
    QLineEdit *rotateRandomValue() const { return m_rotateRandomValue; }
    QLineEdit *scaleRandomValue() const { return m_scaleRandomValue; }
    QWidget *moveRow() const { return m_widgetMove; }
    QWidget *rotateRow() const { return m_widgetRotate; }
    QWidget *scaleRow() const { return m_widgetScale; }
    QWidget *otherRow() const { return m_widgetOther; }

public slots:
    void slotOrderChanged();
    void slotMoveRandomValueChanged();
    void slotRotateRandomValueChanged();
    void slotScaleRandomValueChanged();
    void slotOtherCheckChanged();
    void slotMoveOrderCheckChanged();
    void slotRotateOrderCheckChanged();
    void slotScaleOrderCheckChanged();
    void slotWidgetVisibleChanged();

private:
    void applyToAction();
    void updateToolIcon();

    QToolButton *m_toolButton = nullptr;
    QWidget *m_widget = nullptr;
    QComboBox *m_comboOrder = nullptr;
    QWidget *m_widgetMove = nullptr;
    QWidget *m_widgetRotate = nullptr;
    QWidget *m_widgetScale = nullptr;
    QWidget *m_widgetOther = nullptr;
    QCheckBox *m_moveOrder = nullptr;
    QCheckBox *m_rotateOrder = nullptr;
    QCheckBox *m_scaleOrder = nullptr;
    QCheckBox *m_otherOrder = nullptr;
    QLineEdit *m_moveRandomValue = nullptr;
    QLineEdit *m_rotateRandomValue = nullptr;
    QLineEdit *m_scaleRandomValue = nullptr;

    uint32_t m_actionId = 0;
    bool m_loading = false;
};
