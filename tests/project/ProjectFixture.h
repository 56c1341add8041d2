#pragma once
// A program folder with the built "Template/" models, and helpers to make
// and open projects in a temporary work space.
#include <TempDir.h>

#include <QString>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <QVariantMap>
#include <gtest/gtest.h>

class MirelProject;

// Appends a new record with the values by field name.
QVTRecord appendRow(QVTTable table, const QVariantMap &values);

class ProjectFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and opens a new project; the descriptor path.
    QString createAndOpen(const QString &name = QStringLiteral("p"));
    MirelProject *project();
    QString programFolder() const { return m_dir.path() + QStringLiteral("/bin/"); }
    QString workSpace() const { return m_dir.path() + QStringLiteral("/WorkSpace"); }
    QByteArray readFile(const QString &path) const;

    testsupport::TempDir m_dir;
};
