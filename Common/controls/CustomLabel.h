#pragma once

#include <QLabel>

// Label that emits clicked on a left-button release.
class CustomLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CustomLabel(QWidget *parent = nullptr);
    ~CustomLabel() override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};
