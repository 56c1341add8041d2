#pragma once

#include <QProxyStyle>

class QStyleOptionHeader;

// Header look of the transparent grid: transparent sections, thin grey
// borders, highlighted sections of the selected columns or rows.
class HeaderViewStyle : public QProxyStyle
{
public:
    // Sub-element and pixel metric of our own.
    static constexpr SubElement SE_HeaderIconRect = SubElement(SE_CustomBase + 0x1000);
    static constexpr PixelMetric PM_HeaderBorderWidths = PixelMetric(PM_CustomBase + 0x1000);

    enum Edge { EdgeRight = 0, EdgeBottom = 1, EdgeLeft = 2, EdgeTop = 3 };

    explicit HeaderViewStyle(QStyle *baseStyle);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

    virtual void drawHeaderSection(const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const;
    virtual void drawHeaderLabel(const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const;
    virtual QColor headerBorderColor(bool invalid, int edge, const QStyleOption *option) const;
    virtual bool hasHeaderBorder(const QStyleOption *option, int edge) const;

    // Four widths (left, top, right, bottom) packed one byte each.
    static int packWidths(int left, int top, int right, int bottom);
    static int unpackWidth(int packed, int byteIndex);

private:
    static const QStyleOptionHeader *headerOption(const QStyleOption *option);
    static bool isHighlighted(const QStyleOption *option);
    QPixmap iconPixmap(const QStyleOptionHeader *header, const QWidget *widget) const;
};
