#pragma once
// Dialog of the picture feature animation: name, picture file, its size,
// its place over the viewport and the date range.
#include "PlacedAnimationDlg.h"

#include <QPointF>

class PicPreview;

class PicAnimatonAddDlg : public PlacedAnimationDlg
{
    Q_OBJECT
public:
    explicit PicAnimatonAddDlg(QWidget *parent = nullptr);

    QPointF picturePos() const { return m_pos; }
    void setPicturePos(const QPointF &pos) { m_pos = pos; }
    QString pictureFile() const { return m_file; }
    int pictureWidth() const;
    int pictureHeight() const;
    // {picName, width, height, pos}.
    Json::Value content(const QString &picName) const;
    void loadPreview();

    QLineEdit *m_editWidth = nullptr;
    QLineEdit *m_editHeight = nullptr;
    QPushButton *m_btnSelPic = nullptr;
    PicPreview *m_picPreview = nullptr;

public slots:
    void slotSelPic();

protected:
    void buildForm() override;
    void initKind() override;
    void loadContent(const Json::Value &content) override;
    QString dateMessage() const override;
    QString checkAfterDates() const override;

private:
    QPointF m_pos;
    QString m_file;
};
