#pragma once
// A list of records (possibly of several tables). A handle: a list handed
// out is shared, not copied. A default list is null ("no list"), which is
// distinct from an empty one made by QVTEngine::createRecordList.
#include "QVTRecord.h"

#include <QVector>
#include <memory>

class QVTRecordList
{
public:
    QVTRecordList() = default;
    static QVTRecordList create();

    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    int count() const { return d ? d->size() : 0; }
    bool isEmpty() const { return count() == 0; }
    QVTRecord records(int index) const { return d->at(index); }
    QVTRecord items(int index) const { return d->at(index); }
    QVTRecord at(int index) const { return d->at(index); }
    QVTRecord operator[](int index) const { return d->at(index); }
    void add(const QVTRecord &r);
    // Room for that many records in all, so that adds up to it do not move the list.
    void reserve(int count);
    void remove(int index);
    void clear();
    bool contains(const QVTRecord &r) const { return d && d->contains(r); }
    int indexOf(const QVTRecord &r) const { return d ? d->indexOf(r) : -1; }

    QVector<QVTRecord>::const_iterator begin() const;
    QVector<QVTRecord>::const_iterator end() const;

private:
    friend class QVTTable; // holds the records of a list it appends
    std::shared_ptr<QVector<QVTRecord>> d;
};
