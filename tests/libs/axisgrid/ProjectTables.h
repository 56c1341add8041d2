#pragma once
// A current project whose axis-grid tables ("axis_edo", "building",
// "floor", "specialty") live in an in-memory model.
#include <Project.h>
#include <QVT.h>

#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace nettest {

class TableProject : public Project {
public:
    // Becomes the current project.
    explicit TableProject(QVTModel model);
    QVTTable getQVTTable(const QString &name) override;

private:
    QVTModel m_model;
};

struct Tables {
    QVTModel model;
    QVTTable axes, buildings, floors, specialties;
};

Tables makeTables();
void addRow(QVTTable t, uint64_t id, std::initializer_list<std::pair<const char *, QVariant>> values);
void addAxis(Tables &t, uint64_t id, uint64_t raw, uint64_t floor, uint64_t specialty, int type,
             const std::string &content);
// Buildings 1 (floors 10 at 3.5 m and 11 at 7.0 m, order 0 and 1) and 2
// (floor 20); specialties 100 (architectural elevations) and 101.
void addBuildingsAndFloors(Tables &t);

} // namespace nettest
