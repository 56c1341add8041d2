/*
 * Builds a database text entity from the stored string, position and height, appends it to the
 * given space and leaves the remaining setup to Finish.
 */
#include "PXMCADText.h"

#include "DrawingSetup.h"

namespace Cadrel {

void PXMCADText::WriteToDatabase(OdDbDatabase *db, OdDbBlockTableRecord *space)
{
    OdDbTextPtr text = OdDbText::createObject();
    text->setDatabaseDefaults(space->database());
    space->appendOdDbEntity(text);
    text->setTextStyle(GetOrCreateTextStyle(db, L"zyvTextStyle"));
    text->setTextString(m_text);
    text->setPosition({m_position.x, m_position.y, m_position.z});
    text->setRotation(0.0);
    text->setNormal({0, 0, 1});
    text->setHeight(m_height);
    text->setWidthFactor(2.0);
    text->setHorizontalMode(OdDbText::kTextCenter);
    Finish(text.get());
}

void PXMCADText::GetExtents(vgx::CVec2<double> &min, vgx::CVec2<double> &max) const
{
    // Both corners become the position itself, so the width and height of the lettering add
    // nothing to the extents.
    min = max = {m_position.x, m_position.y};
}

void PXMCADText::Move(const vgx::CVec3<double> &v)
{
    m_position = v;
}

} // namespace Cadrel
