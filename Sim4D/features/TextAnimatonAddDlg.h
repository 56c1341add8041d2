#pragma once
// Dialog of the text feature animation: name, text, size, colour, the
// running-date option, the place over the viewport and the date range.
#include "PlacedAnimationDlg.h"

#include <QColor>
#include <QPointF>

class QCheckBox;
class QComboBox;
class QTextEdit;

class TextAnimatonAddDlg : public PlacedAnimationDlg
{
    Q_OBJECT
public:
    explicit TextAnimatonAddDlg(QWidget *parent = nullptr);

    QColor textColor() const { return m_color; }
    QPointF textPos() const { return m_pos; }
    void setTextPos(const QPointF &pos) { m_pos = pos; }
    QString text() const;
    int textSize() const;
    // {content, size, color, pos, isDateAni}.
    Json::Value content() const;
    void updateTextColor();

    QComboBox *m_cmbSize = nullptr;
    QPushButton *m_btnColor = nullptr;
    QCheckBox *m_chkDateAni = nullptr;
    QTextEdit *m_text = nullptr;

public slots:
    void slotSetColor();
    void slotSizeChanged();
    void slotDateAni();

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;
    QString checkBeforeDates() const override;

private:
    QColor m_color; // invalid: its red, green and blue read 0
    QPointF m_pos;
};
