/*
 * Tests how the project descriptor is written to a file and read back through Qt's binary JSON.
 * Each test works in its own temporary folder, writes a file with the writer under test or with
 * handmade bytes, and checks the fields the reader fills in. The reader's result has two levels: a
 * missing or empty file gives false, while unreadable content gives true with the fields reset to
 * defaults.
 */
#include <K3pDescriptor.h>
#include <TempDir.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(K3pDescriptor, RoundTripInBinaryJson)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("p.k3p"));
    // The project ID is 2^64 - 59, too large for a signed 64-bit integer or for a double to hold
    // exactly. It therefore travels as JSON text, while the product is stored as a JSON number.
    K3pDescriptor out{1, QStringLiteral("项目"), QStringLiteral("18446744073709551557"), QStringLiteral("u7")};
    ASSERT_TRUE(writeK3pDescriptor(path, out));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Qt's binary JSON starts with these four bytes, so a file written as JSON text would fail
    // here.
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
    // Empty name and user are not written as empty values: their keys are absent. QJsonObject
    // returns its keys sorted, so the comparison does not depend on the order of writing.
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

// Descriptors written by other programs carry more keys and larger numbers;
// the values this program knows are read from any of Qt's value forms.
TEST(K3pDescriptor, ReadsEveryValueFormAndPassesOverOtherKeys)
{
    testsupport::TempDir dir;
    QJsonObject o;
    o.insert(QStringLiteral("Extra"), QJsonObject{{QStringLiteral("a"), 1}});
    o.insert(QStringLiteral("List"), QJsonArray{1, QStringLiteral("b")});
    // Qt packs whole numbers below 2^26 = 67108864 into the value itself and stores larger ones as
    // a separate double, so 70000000 takes the second path.
    o.insert(QStringLiteral("Product"), 70000000); // too wide for the inline form
    o.insert(QStringLiteral("ProjectName"), QStringLiteral("Ünïcode 楼"));
    o.insert(QStringLiteral("ProjectID"), QStringLiteral("42")); // Latin-1 form
    // Here the key is present with an empty text, unlike a file that leaves the key out; both must
    // read as empty.
    o.insert(QStringLiteral("UserID"), QString());
    const QByteArray bytes = QJsonDocument(o).toBinaryData();
    K3pDescriptor in;
    ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("p.k3p"), bytes), in));
    EXPECT_EQ(in.product, 70000000);
    EXPECT_EQ(in.projectName, QStringLiteral("Ünïcode 楼"));
    EXPECT_EQ(in.projectId, QStringLiteral("42"));
    EXPECT_TRUE(in.userId.isEmpty());

    // A small negative number uses the inline form and must keep its sign. The descriptor still
    // holds 70000000 from the read above, so -3 also shows that it is overwritten.
    QJsonObject negative;
    negative.insert(QStringLiteral("Product"), -3);
    ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("n.k3p"), QJsonDocument(negative).toBinaryData()), in));
    EXPECT_EQ(in.product, -3);
}

// Sizes in the header are not trusted: a root size near 4 GiB, and every
// cut of a good file, give the defaults or the values, never a read past
// the bytes.
TEST(K3pDescriptor, DamagedBinaryFilesGiveDefaults)
{
    testsupport::TempDir dir;
    const QByteArray hostile = QByteArray::fromBase64(
        "cWJqcwEAAAD/////Nzg5MDEyMzQ1AAAAkwoAAAsAUHJvamVjdE5hbWUAAAACAAAAeZjudhsNAAAGAFVzZXJJRAMAdS0xAAAADAAAABwAAABAAAAAXAAAAA==");
    K3pDescriptor d;
    // The old name must be gone after the read, which shows that defaults replace what the
    // caller's object held.
    d.projectName = QStringLiteral("old");
    ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("h.k3p"), hostile), d));
    EXPECT_EQ(d.product, 1);
    EXPECT_TRUE(d.projectName.isEmpty());

    const QString good = dir.file(QStringLiteral("g.k3p"));
    ASSERT_TRUE(writeK3pDescriptor(good, K3pDescriptor{2, QStringLiteral("项目"), QStringLiteral("7"), QStringLiteral("u")}));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Cuts start at one byte, because an empty file gives false instead, and stop one short of the
    // whole file. The good file has product 2, so a result of 1 can only be the default.
    for (int n = 1; n < bytes.size(); ++n) {
        K3pDescriptor cut;
        ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("c.k3p"), bytes.left(n)), cut));
        EXPECT_EQ(cut.product, 1) << n;
        EXPECT_TRUE(cut.projectName.isEmpty()) << n;
    }
}

TEST(K3pDescriptor, MissingEmptyAndForeignFiles)
{
    testsupport::TempDir dir;
    K3pDescriptor d;
    EXPECT_FALSE(readK3pDescriptor(dir.file(QStringLiteral("none.k3p")), d));
    EXPECT_FALSE(readK3pDescriptor(dir.write(QStringLiteral("empty.k3p"), QByteArray()), d));
    // Values other than the defaults are set first. Plain JSON text is not the binary form, so the
    // 4 is not taken and the product goes back to 1.
    d.product = 9;
    d.projectName = QStringLiteral("x");
    ASSERT_TRUE(readK3pDescriptor(dir.write(QStringLiteral("text.k3p"), "{\"Product\": 4}"), d));
    EXPECT_EQ(d.product, 1);
    EXPECT_TRUE(d.projectName.isEmpty());
    EXPECT_TRUE(d.projectId.isEmpty());
    // The folder does not exist: writing fails.
    EXPECT_FALSE(writeK3pDescriptor(dir.file(QStringLiteral("no/such/p.k3p")), K3pDescriptor{}));
}
