#pragma once
#include <vgx/CColor.h>

#include <QSet>
#include <QString>

#include <string>

// The model viewer's settings file ("LUMORA/setting.json" under the
// program folder), one record per process with built-in defaults. Only
// "ViewDir" changes behaviour (9 lets node-model materials show textures).
class ViewerSettings {
public:
    static ViewerSettings &instance();

    // Applies the file's values onto the record; false when the file cannot
    // be opened (the record is left as it was). A file that is not JSON
    // counts as read. Values of the wrong type keep the field as it is.
    bool read(const std::string &path);

    int viewDir() const { return m_viewDir; }
    const vgx::CColor &background() const { return m_background; }
    const vgx::CColor &lineColor() const { return m_lineColor; }
    const QSet<QString> &selectIds() const { return m_selectIds; }
    const QSet<QString> &auxIds() const { return m_auxIds; }
    bool ortho() const { return m_ortho; }
    int height() const { return m_height; }
    bool level() const { return m_level; }
    bool automaticallyCloseWindow() const { return m_autoClose; }
    bool showSceneBox() const { return m_showSceneBox; }
    bool outputMergeBoxJson() const { return m_outputMergeBoxJson; }
    const std::string &imageName() const { return m_imageName; }
    bool isThumbnailOnly() const { return m_thumbnail && !m_level; }

    // Back to the built-in defaults (tests).
    void reset() { *this = ViewerSettings(); }

private:
    ViewerSettings() = default;
    QSet<QString> m_selectIds, m_auxIds;
    vgx::CColor m_background{0, 0, 0, 150};
    vgx::CColor m_lineColor = vgx::CColor::Black;
    bool m_ortho = true;
    int m_height = 800;
    bool m_level = false;
    bool m_thumbnail = true;
    int m_viewDir = 9;
    std::string m_imageName = "model.png";
    bool m_autoClose = true;
    bool m_showSceneBox = false;
    bool m_outputMergeBoxJson = false;
};
