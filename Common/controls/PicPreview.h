#pragma once

#include <QImage>
#include <QLabel>

// Label showing an image scaled to fit and centred.
class PicPreview : public QLabel
{
    Q_OBJECT
public:
    explicit PicPreview(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // Where the image was drawn at the last painting.
    QRect drawnRect() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_image;
    QRect m_drawn;
};
