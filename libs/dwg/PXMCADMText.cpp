/*
 * Builds multi-line text entities for both writing and measuring. WriteToDatabase and
 * GetBoundingPoints share CreateMTextEntity, so the measured text matches the drawn one as long as
 * the fields do not change in between.
 */
#include "PXMCADMText.h"

#include "DrawingSetup.h"

namespace Cadrel {

OdDbMTextPtr CreateMTextEntity(OdDbDatabase *db, const OdString &contents, const OdGePoint3d &location,
                               double width, double height, int attachment, const OdCmColor &color)
{
    const OdDbObjectId style = GetOrCreateTextStyle(db, L"zyvTextStyle");
    OdDbMTextPtr text = OdDbMText::createObject();
    // Defaults go in first because the style and colour set below must override them.
    text->setDatabaseDefaults(db);
    text->setTextStyle(style);
    text->setContents(contents);
    text->setLocation(location);
    text->setDirection({1, 0, 0});
    text->setNormal({0, 0, 1});
    text->setTextHeight(height);
    text->setWidth(width);
    // Decides which part of the text sits on the location: 5 its centre, 4 the middle of its left
    // side, 7 its lower left.
    text->setAttachment(OdDbMText::AttachmentPoint(attachment));
    text->setColor(color, true);
    text->setVisibility(OdDb::kVisible, true);
    text->recordGraphicsModified(false);
    return text;
}

PXMCADMText::PXMCADMText(const vgx::CVec3<double> &location, const std::wstring &text)
    : m_location(location), m_contents(text)
{
}

void PXMCADMText::WriteToDatabase(OdDbDatabase *, OdDbBlockTableRecord *space)
{
    OdDbMTextPtr text = CreateMTextEntity(space->database(), m_contents, {m_location.x, m_location.y, m_location.z},
                                          m_width, m_height, m_attachment, RgbColor());
    space->appendOdDbEntity(text);
}

void PXMCADMText::GetBoundingPoints(OdDbDatabase *db, OdGePoint3dArray &points) const
{
    // Not appended to any block, but creating it can add the text style to db.
    OdDbMTextPtr text = CreateMTextEntity(db, m_contents, {m_location.x, m_location.y, m_location.z}, m_width,
                                          m_height, m_attachment, RgbColor());
    text->getActualBoundingPoints(points, 0.0, 0.0);
}

void PXMCADMText::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    // The location alone stands for the text; its real size needs a database, which
    // GetBoundingPoints takes.
    min = max = {m_location.x, m_location.y};
}

void PXMCADMText::Move(const vgx::CVec3<double> &v)
{
    m_location = v;
}

} // namespace Cadrel
