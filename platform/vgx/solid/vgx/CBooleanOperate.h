#pragma once
#include <vgx/CBody.h>
#include <vgx/CPlaneCoef.h>
#include <vgx/CRefPtr.h>

namespace vgx {

// Booleans of bodies on the kernel's general fuse with the distance
// tolerance as its fuzzy value. Bodies of any kind with a boundary form are
// taken (meshes through their solid). Results are new B-rep bodies (the
// caller takes the reference); null when empty or when the kernel fails.
class CBooleanOperate {
public:
    // The four flags: keep results that are not solids (faces, shells),
    // unify coplanar faces of results, run in parallel, and check the
    // arguments before the operation.
    CBooleanOperate(bool keepNonSolids = true, bool unifyFaces = true, bool parallel = true, bool checkArgs = true);

    // mode 0: the common volume of two solids.
    CBody *Intersect(const CBody *a, const CBody *b, int mode = 0) const;
    CBody *Unite(const CBody *a, const CBody *b) const;
    CBody *Subtract(const CBody *a, const CBody *b) const;
    // The part of a shell (faces) inside a body, and the curves where two
    // shells meet.
    CBody *ShellIntersectBody(const CBody *shell, const CBody *body) const;
    CBody *ShellIntersectShell(const CBody *a, const CBody *b) const;
    // Splits a body by a plane: the part on its positive side and the part
    // on its negative side; false when the plane misses the body or the
    // kernel fails.
    bool SplitBody(const CBody *body, const CPlaneCoef &plane, CRefPtr<CBody> &positive, CRefPtr<CBody> &negative) const;
    bool SplitShell(const CBody *shell, const CPlaneCoef &plane, CRefPtr<CBody> &positive, CRefPtr<CBody> &negative) const;

    void SetDistEpsilon(double epsilon) { m_epsilon = epsilon; }
    double DistEpsilon() const { return m_epsilon; }

private:
    bool m_keepNonSolids, m_unifyFaces, m_parallel, m_checkArgs;
    double m_epsilon = 1e-3;
};

} // namespace vgx
