#pragma once

#include <QWidget>

// Shows a text as a QR code: black modules on a white ground.
class QRWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRWidget(QWidget *parent = nullptr);

    // level 0..3 (L, M, Q, H); any other value keeps the current level.
    void setQRData(const QString &text, int level);
    void setSize(int width, int height);
    void saveImage();

    QString text() const { return m_text; }
    int level() const { return m_level; }

    // Why the text gives no code that can be read at the widget's size: a
    // NUL the encoder would cut the text at, a text too long to encode, or
    // modules smaller than kMinModulePixels. Empty when the code is fine.
    QString problem() const;
    static constexpr double kMinModulePixels = 2.0;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_text;
    int m_version = 0;
    int m_level = 0;
    int m_hint = 2;
    int m_caseSensitive = 1;
    int m_height = 130;
    int m_width = 130;
};
