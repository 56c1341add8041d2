#pragma once
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QHash>
#include <QString>

#include <memory>

// Geometry of an element as the viewer shows it: a scene node and its
// placement (row-vector matrix).
class IGraphicObject
{
public:
    virtual ~IGraphicObject() = default;
    virtual vgx::CSceneNode *GetNode() const = 0;
    virtual vgx::CMatrix4d GetPlacement(int index = 0) const = 0;
    virtual void SetTransformation(const vgx::CMatrix4d &placement) = 0;
};

// Floor id under which the placed 3D models are filed.
constexpr quint64 kPlacedModelFloor = 111;

// A model element: id, floor, name, the model chunk it comes from and its
// graphic object once loaded.
class Edo
{
public:
    using ID = quint64;

    Edo(ID id = 0, quint64 floor = 0) : m_id(id), m_floor(floor) {}

    ID id() const { return m_id; }
    ID edoID() const { return m_id; }
    void setId(ID id) { m_id = id; }
    quint64 floor() const { return m_floor; }
    quint64 floorID() const { return m_floor; }
    void setFloor(quint64 f) { m_floor = f; }
    const QString &name() const { return m_name; }
    void setName(const QString &n) { m_name = n; }
    int typeId() const { return m_type; }
    int elementTypeID() const { return m_type; }
    void setTypeId(int t) { m_type = t; }
    const QString &typeName() const { return m_typeName; }
    void setTypeName(const QString &n) { m_typeName = n; }
    const QString &specialtyName() const { return m_specialtyName; }
    void setSpecialtyName(const QString &n) { m_specialtyName = n; }
    int specialtyId() const { return m_specialty; }
    void setSpecialtyId(int s) { m_specialty = s; }
    const QString &chunkID() const { return m_chunk; }
    void setChunkID(const QString &c) { m_chunk = c; }

    // Flow segment the element belongs to (0 = none).
    quint64 getSegmentId() const { return m_segment; }
    quint64 segmentID() const { return m_segment; }
    void setSegmentId(quint64 s) { m_segment = s; }
    // System the element belongs to (0 = none).
    quint64 systemID() const { return m_system; }
    void setSystemID(quint64 s) { m_system = s; }

    // A site element (ground, fences, cranes): shown a step ahead of its
    // task in a simulation.
    bool isSite() const { return m_site; }
    void setSite(bool site) { m_site = site; }

    // Slices: parts of a whole element, each with its share (1 = whole).
    // The whole element lists its slices; neither owns the other (the
    // element manager owns both).
    bool isSlice() const { return m_parent != nullptr; }
    Edo *getParent() const { return m_parent; }
    float getPercent() const { return m_percent; }
    void setPercent(float p) { m_percent = p; }
    void addSliceEdo(Edo *slice)
    {
        if (!slice || slice == this)
            return;
        slice->m_parent = this;
        m_slices.insert(slice->id(), slice);
    }
    const QHash<ID, Edo *> &getSliceEdos() const { return m_slices; }
    bool hasSlice() const { return !m_slices.isEmpty(); }

    bool isLoad() const { return m_loaded; }
    void setLoad(bool on) { m_loaded = on; }
    // Takes over the object.
    void setGraphicObject(IGraphicObject *g) { m_graphic.reset(g); }
    IGraphicObject *getGraphicObject() const { return m_graphic.get(); }

private:
    ID m_id;
    quint64 m_floor;
    QString m_name;
    int m_type = 0;
    QString m_typeName, m_specialtyName;
    int m_specialty = 0;
    QString m_chunk;
    quint64 m_segment = 0;
    quint64 m_system = 0;
    bool m_site = false;
    Edo *m_parent = nullptr;
    float m_percent = 1.0f;
    QHash<ID, Edo *> m_slices;
    bool m_loaded = false;
    std::unique_ptr<IGraphicObject> m_graphic;
};
