#pragma once
// One grid column: width, wrapping and the identity callers hide it by.
#include "QVTGridTypes.h"

#include <QString>

class KRVColSetting
{
public:
    int displayWidth() const { return m_width; }
    void setDisplayWidth(int w) { m_width = w; }
    int autoWrapType() const { return m_wrap; }
    void setAutoWrapType(int t) { m_wrap = t; }
    // Text wrapped to the column width, the row as tall as the text needs.
    bool growsRowHeight() const { return m_wrap == cstFitColWidth || m_wrap == cstSuitRowHeight; }
    QString identity() const { return m_identity; }
    void setIdentity(const QString &id) { m_identity = id; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

private:
    int m_width = 80;
    int m_wrap = cstNone;
    QString m_identity;
    bool m_visible = true;
};
