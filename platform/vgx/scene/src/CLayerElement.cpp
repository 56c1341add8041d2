/*
 * Paints text and picture overlays on top of a view with QPainter. Positions are fractions of the
 * view measured from its lower left, while sizes are pixels, so an element keeps its size when the
 * view is resized. Paint asks Bounds for the rectangle and draws nothing if that is empty. Changes
 * that affect the picture take a new version through Changed(), which tells the renderer to paint
 * again.
 */
#include "vgx/CLayerElement.h"
#include "vgx/CTextLayerElement.h"
#include "vgx/CTexture.h"

#include "vgx/SceneStamp.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcVgxTexture)

namespace vgx {

void CLayerElement::SetVisible(int part, bool visible)
{
    // Animations set the same state on every frame: only a change makes
    // the renderer paint the picture again.
    const bool changed = GetVisible(part) != visible;
    m_visible[part] = visible;
    if (changed) Changed();
}

bool CLayerElement::GetVisible(int part) const
{
    auto it = m_visible.find(part);
    // A part that was not set counts as visible, so an element starts out shown.
    return it == m_visible.end() ? true : it->second;
}

bool CLayerElement::IsShown() const
{
    // One hidden part hides the whole element.
    return std::all_of(m_visible.begin(), m_visible.end(), [](const auto &kv) { return kv.second; });
}

void CLayerElement::Changed()
{
    m_version = SceneStamp::Bump();
}

namespace {

QColor qcolor(const CColor &c, int alphaScale = 255)
{
    // alphaScale runs from 0 to 255 and multiplies the colour's own alpha: 128 scaled by 128 gives
    // 64.
    return QColor(c.r, c.g, c.b, c.a * alphaScale / 255);
}

QFont overlayFont(const QString &family, float size)
{
    QFont f(family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : family);
    // Qt needs a pixel size above 0, so tiny sizes are raised to 1.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    return f;
}

// Lower-left fraction position to a top-left pixel rectangle.
QRectF placeRect(const CVec2f &pos, const QSizeF &size, const QSize &view)
{
    const double x = double(pos.x) * view.width();
    // Flips y, as Qt counts from the top. In a view 500 high, y = 0.2 puts the bottom edge at 400,
    // and a box 20 high starts at 380.
    const double yBottom = (1.0 - double(pos.y)) * view.height();
    return QRectF(x, yBottom - size.height(), size.width(), size.height());
}

} // namespace

CTextLayerElement::CTextLayerElement(const CVec2f &pos, const QString &text, float fontSize, const CColor &textColor,
                                     const CColor &background)
    : m_pos(pos), m_text(text), m_fontSize(fontSize), m_textColor(textColor), m_background(background)
{
}

void CTextLayerElement::SetClip(float ratio, const CVec3f &direction)
{
    ratio = std::clamp(ratio, 0.0f, 1.0f);
    // Compared after clamping, so an animation resting at its end value causes no repaint.
    if (m_clip && m_clipRatio == ratio && m_clipDir == direction) return;
    m_clip = true;
    m_clipRatio = ratio;
    m_clipDir = direction;
    Changed();
}

void CTextLayerElement::ClearClip()
{
    if (!m_clip) return;
    m_clip = false;
    Changed();
}

QSizeF CTextLayerElement::BoxSize() const
{
    const QFontMetricsF fm(overlayFont(m_family, m_fontSize));
    const QStringList lines = m_text.split('\n');
    double w = 0;
    for (const QString &l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const double pad = m_fontSize * 0.3;
    return QSizeF(std::ceil(w + 2 * pad), std::ceil(fm.height() * lines.size() + 2 * pad));
}

QRectF CTextLayerElement::Bounds(const QSize &view) const
{
    if (m_text.isEmpty()) return {};
    return placeRect(m_pos, BoxSize(), view);
}

CColor CTextLayerElement::OutlineColor() const
{
    // Weighted brightness from 0 to 255. Pure red gives 76 and counts as dark, so it gets a white
    // outline.
    const int luma = (299 * m_textColor.r + 587 * m_textColor.g + 114 * m_textColor.b) / 1000;
    return luma < 128 ? CColor(255, 255, 255, m_textColor.a) : CColor(0, 0, 0, m_textColor.a);
}

void CTextLayerElement::Paint(QPainter &p, const QSize &view) const
{
    const QRectF r = Bounds(view);
    if (r.isEmpty()) return;
    // Only the clip shrinks; text is laid out in the full r and does not shift while it is being
    // revealed.
    QRectF shown = r;
    if (m_clip) {
        const double k = m_clipRatio;
        // x decides before z and y. Positive x reveals from the left, negative x from the right,
        // upward z or y from the bottom, and the rest from the top. Width 200 at ratio 0.25 with
        // positive x shows the left 50 pixels.
        if (m_clipDir.x > 0)
            shown.setWidth(r.width() * k);
        else if (m_clipDir.x < 0)
            shown.setLeft(r.right() - r.width() * k);
        else if (m_clipDir.z > 0 || m_clipDir.y > 0)
            shown.setTop(r.bottom() - r.height() * k);
        else
            shown.setHeight(r.height() * k);
    }
    if (shown.isEmpty()) return;
    p.save();
    p.setClipRect(shown);
    p.fillRect(r, qcolor(m_background));
    const QFont font = overlayFont(m_family, m_fontSize);
    // Fades the text and its outline, but not the background filled above.
    const int alpha = std::clamp(m_textAlpha, 0, 255);
    if (!m_outline) {
        p.setFont(font);
        p.setPen(qcolor(m_textColor, alpha));
        p.drawText(r, Qt::AlignCenter, m_text);
        p.restore();
        return;
    }
    // The lines as outlines, centred as drawText centres them: stroked
    // wide in the outline colour, then filled in the text colour.
    const QFontMetricsF fm(font);
    const QStringList lines = m_text.split('\n');
    const double top = r.center().y() - fm.height() * lines.size() / 2;
    QPainterPath glyphs;
    for (int i = 0; i < lines.size(); ++i) {
        const double x = r.center().x() - fm.horizontalAdvance(lines[i]) / 2;
        // addText takes the baseline, so the font's ascent is added to the top of each line.
        glyphs.addText(QPointF(x, top + fm.height() * i + fm.ascent()), font, lines[i]);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the stroke lies inside the glyph and is covered by the fill, which must come second.
    // Font size 32 gives width 4, of which 2 pixels show.
    const double width = std::max(2.0, double(m_fontSize) / 8);
    p.strokePath(glyphs, QPen(qcolor(OutlineColor(), alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(glyphs, qcolor(m_textColor, alpha));
    p.restore();
}

CPictureLayerElement::CPictureLayerElement(const CVec2f &pos, const QString &path, int width, int height)
    : m_pos(pos), m_path(path), m_width(width), m_height(height)
{
    load();
}

void CPictureLayerElement::SetData(const CVec2f &pos, const QString &path, int width, int height)
{
    const bool newPath = path != m_path;
    m_pos = pos;
    m_path = path;
    m_width = width;
    m_height = height;
    // The file is read again just for a new path; new content under the same path is not picked
    // up.
    if (newPath) load();
    Changed();
}

void CPictureLayerElement::load()
{
    // Dropped first, so a failed load leaves no picture rather than the previous one.
    m_loaded.reset();
    if (m_path.isEmpty()) return;
    QString why;
    QImage img = CTexture::ReadImage(m_path, &why);
    if (img.isNull()) {
        qCWarning(lcVgxTexture) << "missing picture" << m_path << why;
        return;
    }
    m_loaded = std::make_shared<QImage>(std::move(img));
}

bool CPictureLayerElement::HasImage() const
{
    return m_loaded != nullptr;
}

QRectF CPictureLayerElement::Bounds(const QSize &view) const
{
    // Paint relies on this test before it uses m_loaded.
    if (!m_loaded || m_width <= 0 || m_height <= 0) return {};
    return placeRect(m_pos, QSizeF(m_width, m_height), view);
}

void CPictureLayerElement::Paint(QPainter &p, const QSize &view) const
{
    const QRectF r = Bounds(view);
    if (r.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches the image to the given width and height without keeping its proportions.
    p.drawImage(r, *m_loaded);
}

} // namespace vgx
