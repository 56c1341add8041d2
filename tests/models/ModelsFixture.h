#pragma once
// An open project with 3DS models in its library.
#include "../project/ProjectFixture.h"

#include "AnimationTextWriter.h"

#include <vector>

class ModelsFixture : public ProjectFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // "<project>max3d_file/<id>/".
    QString modelFolder(quint64 id) const;
    // A library row with a box model from (0, 0, 0) to the size and, when
    // actions are given, its key-frame text; the new id.
    quint64 addLibraryModel(const QString &name, const std::vector<animtext::Action> &actions,
                            float sx = 100, float sy = 100, float sz = 50);
};
