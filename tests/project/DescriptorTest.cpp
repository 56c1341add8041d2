#include <K3pDescriptor.h>
#include <TempDir.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(K3pDescriptor, RoundTripInBinaryJson)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("p.k3p"));
    K3pDescriptor out{1, QStringLiteral("项目"), QStringLiteral("18446744073709551557"), QStringLiteral("u7")};
    ASSERT_TRUE(writeK3pDescriptor(path, out));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("qbjs"));
    const QJsonObject o = QJsonDocument::fromBinaryData(bytes).object();
    EXPECT_TRUE(o.value(QStringLiteral("Product")).isDouble());
    EXPECT_EQ(o.value(QStringLiteral("ProjectID")).toString(), out.projectId);

    K3pDescriptor in;
    ASSERT_TRUE(readK3pDescriptor(path, in));
    EXPECT_EQ(in.product, 1);
    EXPECT_EQ(in.projectName, out.projectName);
    EXPECT_EQ(in.projectId, out.projectId);
    EXPECT_EQ(in.userId, out.userId);
}

TEST(K3pDescriptor, EmptyTextsAreLeftOut)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("p.k3p"));
    ASSERT_TRUE(writeK3pDescriptor(path, K3pDescriptor{3, QString(), QStringLiteral("5"), QString()}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromBinaryData(f.readAll()).object();
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("Product"), QStringLiteral("ProjectID")}));
    K3pDescriptor in;
    ASSERT_TRUE(readK3pDescriptor(path, in));
    EXPECT_EQ(in.product, 3);
    EXPECT_TRUE(in.projectName.isEmpty());
}

TEST(K3pDescriptor, MissingEmptyAndForeignFiles)
{
    testsupport::TempDir dir;
    K3pDescriptor d;
    EXPECT_FALSE(readK3pDescriptor(dir.file(QStringLiteral("none.k3p")), d));
    EXPECT_FALSE(readK3pDescriptor(dir.write(QStringLiteral("empty.k3p"), QByteArray()), d));
    d.product = 9;
    d.projectName = QStringLiteral("x");
    ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("text.k3p"), "{\"Product\": 4}"), d));
    EXPECT_EQ(d.product, 1);
    EXPECT_TRUE(d.projectName.isEmpty());
    EXPECT_TRUE(d.projectId.isEmpty());
    // The folder does not exist: writing fails.
    EXPECT_FALSE(writeK3pDescriptor(dir.file(QStringLiteral("no/such/p.k3p")), K3pDescriptor{}));
}
