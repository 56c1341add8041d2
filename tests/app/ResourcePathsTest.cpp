// The program's resource files: each resource path names one file, so that
// what a path shows does not depend on which library registered first.
#include <TestPaths.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// Resource path -> the .qrc files that give it.
QMap<QString, QStringList> resourcePaths(const QString &root)
{
    QMap<QString, QStringList> paths;
    QDirIterator it(root, {QStringLiteral("*.qrc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(root).relativeFilePath(file);
        // Test resources and build trees are not the program's.
        if (relative.startsWith(QLatin1String("tests/")) || relative.startsWith(QLatin1String("build"))
            || relative.startsWith(QLatin1Char('.')))
            continue;
        QFile qrc(file);
        EXPECT_TRUE(qrc.open(QIODevice::ReadOnly)) << relative.toStdString();
        QXmlStreamReader xml(&qrc);
        QString prefix;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("qresource")) {
                prefix = xml.attributes().value(QStringLiteral("prefix")).toString();
            } else if (xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value(QStringLiteral("alias")).toString();
                const QString name = xml.readElementText();
                QString path = prefix + QLatin1Char('/') + (alias.isEmpty() ? name : alias);
                path = QDir::cleanPath(QLatin1Char('/') + path);
                paths[path].append(relative);
            }
        }
        EXPECT_FALSE(xml.hasError()) << relative.toStdString();
    }
    return paths;
}

} // namespace

TEST(ResourcePathsTest, EveryResourcePathNamesOneFile)
{
    const QMap<QString, QStringList> paths = resourcePaths(testsupport::sourceDir());
    ASSERT_TRUE(paths.contains(QStringLiteral("/TextToSpeech/Res/Pic/TextToSpeech/hunh.png")));
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " in " << it.value().join(", ").toStdString();
}
