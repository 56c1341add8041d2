#pragma once
#include <vgx/CReferenced.h>

#include <QHash>
#include <QString>
#include <vgx/CRefPtr.h>

namespace vgx {

// A named shader program. The renderer builds its variants itself from the
// state; the name picks the family:
//   "GPUTwoSideLighting"              lit, untextured
//   "GPUTwoSideLightingTextured"      lit, textured
//   "ClipPlaneFillFacePhongLighting"  lit, clip planes with filled cut faces
// Two-sided lighting follows the state set's flag, not the name.
class CShaderProgram : public CReferenced {
public:
    explicit CShaderProgram(const QString &name, int language = 0) : m_name(name), m_language(language) {}
    const QString &GetName() const { return m_name; }
    int GetLanguage() const { return m_language; }
    bool IsTextured() const { return m_name == QLatin1String("GPUTwoSideLightingTextured"); }
    bool IsClipFill() const { return m_name == QLatin1String("ClipPlaneFillFacePhongLighting"); }

private:
    ~CShaderProgram() override = default;
    QString m_name;
    int m_language;
};

class CShaderProgramManager {
public:
    static CShaderProgramManager &GetInstance();
    CShaderProgram *GetOrCreate(const QString &name, int language = 0);
    CShaderProgram *GetOrCreate(const std::wstring &name, int language = 0) {
        return GetOrCreate(QString::fromStdWString(name), language);
    }

private:
    QHash<QString, CRefPtr<CShaderProgram>> m_programs;
};

} // namespace vgx
