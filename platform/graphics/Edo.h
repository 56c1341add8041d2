#pragma once
#include <algorithm>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include "EdoBarQuantity.h"
#include "EdoProperty.h"
#include "EdoQuantity.h"
#include "IGraphicObject.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVector>

#include <memory>

using EDOID = quint64;

// Floor id under which the placed 3D models are filed.
constexpr quint64 kPlacedModelFloor = 111;

// A model element: id, floor, name, the model chunk it comes from and its
// graphic object once loaded.
class Edo
{
public:
    Edo(EDOID id = 0, quint64 floor = 0) : m_id(id), m_floor(floor) {}

    EDOID id() const { return m_id; }
    EDOID edoID() const { return m_id; }
    // The element's id in the model database; the same value as edoID.
    EDOID ID() const { return m_id; }
    void setId(EDOID id) { m_id = id; }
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
    int specialtyID() const { return m_specialty; }
    void setSpecialtyId(int s) { m_specialty = s; }
    const QString &chunkID() const { return m_chunk; }
    void setChunkID(const QString &c) { m_chunk = c; }

    // Flow segment the element belongs to (0 = none).
    quint64 getSegmentId() const { return m_segment; }
    quint64 segmentID() const { return m_segment; }
    void setSegmentId(quint64 s) { m_segment = s; }
    // Name of that flow segment (empty without one).
    const QString &segmentName() const { return m_segmentName; }
    void setSegmentName(const QString &n) { m_segmentName = n; }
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
    const QHash<EDOID, Edo *> &getSliceEdos() const { return m_slices; }
    // The slices ordered by their ids (empty for an element without slices).
    QList<Edo *> getSliced() const
    {
        QList<EDOID> ids = m_slices.keys();
        std::sort(ids.begin(), ids.end());
        QList<Edo *> out;
        for (EDOID id : ids)
            out << m_slices.value(id);
        return out;
    }
    bool hasSlice() const { return !m_slices.isEmpty(); }

    // Child elements (parts of an assembly), in order; not owned. The
    // parent id is that of the element in whose children this one is.
    int getChildCount() const { return m_children.size(); }
    Edo *getChild(int index) const { return index >= 0 && index < m_children.size() ? m_children.at(index) : nullptr; }
    void addChild(Edo *child)
    {
        if (!child || child == this)
            return;
        child->m_parentId = m_id;
        m_children.append(child);
    }
    EDOID parentID() const { return m_parentId; }
    void setParentID(EDOID id) { m_parentId = id; }

    // Quantities by code, rebar rows and properties by code.
    const QMap<QString, EdoQuantity> &getQuantity() const { return m_quantities; }
    void setQuantity(const QMap<QString, EdoQuantity> &quantities) { m_quantities = quantities; }
    bool hasBar() const { return !m_bars.isEmpty(); }
    const QVector<EdoBarQuantity> &getBarQuantity() const { return m_bars; }
    void setBarQuantity(const QVector<EdoBarQuantity> &bars) { m_bars = bars; }
    const QMap<QString, EdoProperty> &getProperty() const { return m_properties; }
    void setProperty(const QMap<QString, EdoProperty> &properties) { m_properties = properties; }

    // The key that names the element across model versions.
    const QString &uniqueKey() const { return m_uniqueKey; }
    void setUniqueKey(const QString &key) { m_uniqueKey = key; }
    const QString &getSpecification() const { return m_specification; }
    void setSpecification(const QString &text) { m_specification = text; }

    bool isLoad() const { return m_loaded; }
    void setLoad(bool on) { m_loaded = on; }
    // Takes over the object.
    void setGraphicObject(IGraphicObject *g) { m_graphic.reset(g); }
    IGraphicObject *getGraphicObject() const { return m_graphic.get(); }

private:
    EDOID m_id;
    quint64 m_floor;
    QString m_name;
    int m_type = 0;
    QString m_typeName, m_specialtyName;
    int m_specialty = 0;
    QString m_chunk;
    QString m_uniqueKey;
    QString m_specification;
    quint64 m_segment = 0;
    QString m_segmentName;
    quint64 m_system = 0;
    bool m_site = false;
    Edo *m_parent = nullptr;
    float m_percent = 1.0f;
    QHash<EDOID, Edo *> m_slices;
    QVector<Edo *> m_children;
    EDOID m_parentId = 0;
    QMap<QString, EdoQuantity> m_quantities;
    QVector<EdoBarQuantity> m_bars;
    QMap<QString, EdoProperty> m_properties;
    bool m_loaded = false;
    std::unique_ptr<IGraphicObject> m_graphic;
};
