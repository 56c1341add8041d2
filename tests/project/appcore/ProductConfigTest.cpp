/*
 * Writes small XML product files into temporary folders and checks what a ProductConfig built from
 * them reports: defaults, plain keys, service URLs, integer parsing and the file's permissions.
 * The URLs combine keys of the file with the cloud domain held in the Global singleton, and the
 * main service URL is also published there. That singleton is shared by the tests, so those that
 * set the domain or may publish a URL clear the fields afterwards. Each TempDir has to live as
 * long as its file is needed.
 */
#include <ProductConfig.h>
#include <TempDir.h>

#include <QFile>

#include <Global.h>
#include <gtest/gtest.h>

namespace {

// The keys are pasted in unescaped, so they must be well-formed XML elements. The result is the
// path of the written file, valid while dir exists.
QString configFile(const testsupport::TempDir &dir, const QByteArray &keys)
{
    return dir.write(QStringLiteral("ORVENDI.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><Product>" + keys
                                                        + "</Product></Root>\n");
}

} // namespace

TEST(ProductConfig, MissingFileGivesDefaults)
{
    testsupport::TempDir dir;
    // A marker value: finding it unchanged at the end shows that a missing file does not overwrite
    // the published URL.
    Singleton<Global>::instance()->productServiceUrl = QStringLiteral("kept");
    const ProductConfig c(dir.file(QStringLiteral("ORVENDI.xml")));
    EXPECT_TRUE(c.name().isEmpty());
    EXPECT_TRUE(c.version().isEmpty());
    EXPECT_TRUE(c.date().isEmpty());
    // The client id is the one text here with a non-empty default.
    EXPECT_EQ(c.clientId(), QStringLiteral("orvendi_mirel"));
    EXPECT_EQ(c.VersionType, 0);
    EXPECT_FALSE(c.WebengineRemoteDebugging);
    EXPECT_FALSE(c.isExportVRData());
    EXPECT_TRUE(c.mirelServiceUrl().isEmpty());
    EXPECT_EQ(Singleton<Global>::instance()->productServiceUrl, QStringLiteral("kept"));
}

TEST(ProductConfig, KeysAndDerivedUrls)
{
    testsupport::TempDir dir;
    Global *g = Singleton<Global>::instance();
    g->cloudDomain = QStringLiteral("https://c.example");
    g->lumOraApiService = QStringLiteral("api");
    const ProductConfig c(configFile(dir, "<Name>澜岳</Name><Version>1.2.3</Version><Date>2026</Date>"
                                          "<ClientId>cid</ClientId><MirelService>abc</MirelService>"
                                          "<CostService>cost</CostService><ConsultService>cs</ConsultService>"
                                          "<IsExportVRData>true</IsExportVRData><ChongQingShow>3</ChongQingShow>"
                                          "<ChongQing>https://r</ChongQing><ChongQingToken>t1</ChongQingToken>"
                                          "<ZhuZhiJian>https://z</ZhuZhiJian><ZhuZhiJianToken>t2</ZhuZhiJianToken>"
                                          "<ZhuZhiJianUser>u</ZhuZhiJianUser><ZhuZhiJianPassword>12345678</ZhuZhiJianPassword>"));
    EXPECT_EQ(c.name(), QStringLiteral("澜岳"));
    EXPECT_EQ(c.version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(c.clientId(), QStringLiteral("cid"));
    EXPECT_EQ(c.mirelServiceUrl(), QStringLiteral("https://c.example/abc/api/mirel-service/v4/"));
    EXPECT_EQ(c.collaborationServiceUrl(), QStringLiteral("https://c.example/abc/api/mirel-collaboration-service/v4/"));
    EXPECT_EQ(c.helpPageUrl(), QStringLiteral("https://c.example/abc/mirel/mirel-web/help/guide.html"));
    // The cost URL takes its middle part from CostService, not from MirelService.
    EXPECT_EQ(c.costProjectsUrl(), QStringLiteral("https://c.example/cost/api/cost-project-service/v4/projects"));
    EXPECT_EQ(g->productServiceUrl, c.mirelServiceUrl());
    // This value comes from the Global singleton; the XML above has no such key.
    EXPECT_EQ(c.lumOraApiService(), QStringLiteral("api"));
    EXPECT_EQ(c.consultService(), QStringLiteral("cs"));
    EXPECT_TRUE(c.isExportVRData());
    EXPECT_EQ(c.ChongQingShow, 3);
    EXPECT_EQ(c.chongQingToken(), QStringLiteral("t1"));
    EXPECT_EQ(c.zhuZhiJianToken(), QStringLiteral("t2"));
    EXPECT_EQ(c.zhuZhiJianPassword(), QStringLiteral("12345678"));
    // The singleton outlives this test. The integer test further down expects a URL without a
    // domain, which fails if this one is left behind.
    g->cloudDomain.clear();
    g->lumOraApiService.clear();
    g->productServiceUrl.clear();
}

// A password or either kind of token makes the file restricted, while a name and a plain service
// address leave it as it was.
TEST(ProductConfig, AFileWithSecretsBecomesReadableByItsUserOnly)
{
    struct Case
    {
        const char *keys;
        bool restricted;
    } cases[] = {
        {"<ZhuZhiJianPassword>12345678</ZhuZhiJianPassword>", true},
        {"<ChongQingToken>t1</ChongQingToken>", true},
        {"<ChongQingModelToken>0a1b2c3d4e5f</ChongQingModelToken>", true},
        {"<Name>n</Name><ChongQing>https://r</ChongQing>", false},
    };
    // Group and others start with read access, so that its removal can be observed.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                          | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        testsupport::TempDir dir;
        const QString path = configFile(dir, c.keys);
        // Must come before the constructor, because reading the configuration is what tightens the
        // permissions.
        ASSERT_TRUE(QFile::setPermissions(path, open));
        const ProductConfig config(path);
        const QFileDevice::Permissions now = QFile::permissions(path);
        // For a restricted case both read bits have to be gone; for the last case at least one
        // must remain. The owner keeps reading either way, or the next start could not load the
        // file.
        EXPECT_EQ((now & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) == 0, c.restricted);
        EXPECT_TRUE(now & QFileDevice::ReadOwner);
    }
}

TEST(ProductConfig, IntegerKeys)
{
    struct Case
    {
        QByteArray keys;
        int versionType;
        bool debugging;
    };
    // Leading zeros are accepted, so "01" is 1. Text that is no number and a missing key both give
    // 0, and for the debugging switch any non-zero number such as 2 means on.
    const QList<Case> cases{{"<VersionType>1</VersionType>", 1, false},
                            {"<VersionType>01</VersionType><WebengineRemoteDebugging>2</WebengineRemoteDebugging>", 1, true},
                            {"<VersionType>x</VersionType><WebengineRemoteDebugging>0</WebengineRemoteDebugging>", 0, false},
                            {"<MirelService>abc</MirelService>", 0, false}};
    for (const Case &c : cases) {
        testsupport::TempDir dir;
        const ProductConfig config(configFile(dir, c.keys));
        EXPECT_EQ(config.VersionType, c.versionType) << c.keys.constData();
        // The public field and the getter must agree.
        EXPECT_EQ(config.versionType(), c.versionType);
        EXPECT_EQ(config.WebengineRemoteDebugging, c.debugging) << c.keys.constData();
    }
    testsupport::TempDir dir;
    // With an empty domain the URL starts directly at the slash. Building this configuration also
    // publishes the URL, hence the clearing below.
    EXPECT_EQ(ProductConfig(configFile(dir, "<MirelService>abc</MirelService>")).mirelServiceUrl(),
              QStringLiteral("/abc/api/mirel-service/v4/"));
    Singleton<Global>::instance()->productServiceUrl.clear();
}
