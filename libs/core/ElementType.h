#pragma once
// Names of element types and specialties by id, read once per process from
// the current project's tables "element_type" and "specialty".
#include "KernovaExport.h"

#include <QHash>
#include <QString>

class KERNOVA_EXPORT ElementType
{
public:
    static ElementType *instance();

    // An unknown id, or no current project, gives an empty text.
    QString getElementTypeNamebyId(int id);
    QString getSpecialNamebyId(quint64 id);

protected:
    ElementType();
    void loadElementType();
    void loadSpecialty();

private:
    QHash<int, QString> m_elementTypes;
    QHash<quint64, QString> m_specialties;
    static ElementType *m_instance;
};
