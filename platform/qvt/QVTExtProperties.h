#pragma once
// Extension properties (code = value pairs) of a model or a field schema.
// Saved with the model; codes compare exactly.
#include <QString>
#include <memory>

namespace qvtd {
struct ExtPropData;
struct ExtPropsData;
}

class QVTExtProperty
{
public:
    QVTExtProperty() = default;
    explicit QVTExtProperty(std::shared_ptr<qvtd::ExtPropData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    QString code() const;
    void setCode(const QString &code);
    QString value() const;
    void setValue(const QString &value);

private:
    std::shared_ptr<qvtd::ExtPropData> d;
};

class QVTExtProperties
{
public:
    QVTExtProperties() = default;
    explicit QVTExtProperties(std::shared_ptr<qvtd::ExtPropsData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    int count() const;
    QVTExtProperty items(int index) const;
    QVTExtProperty operator[](int index) const { return items(index); }
    // First property with this exact code, null when none.
    QVTExtProperty find(const QString &code) const;
    // Appends a new, empty property.
    QVTExtProperty add();
    QVTExtProperty add(const QString &code, const QString &value);
    void remove(int index);

private:
    std::shared_ptr<qvtd::ExtPropsData> d;
};
