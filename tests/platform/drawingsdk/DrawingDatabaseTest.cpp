/*
 * Builds small drawing databases in memory and checks them either through the drawing interface
 * itself or by writing them to disk and letting ezdxf read the file back. Databases for the tests
 * come from newDatabase(), which first makes sure the shared layer is started; append() puts
 * entities into model space, and writtenAndRead() joins the write to the outside reader. Tests
 * that need ezdxf skip when no interpreter has it. The last test stops the layer that the others
 * share and has to start it again before it ends.
 */
#include "DxfReadBack.h"
#include "TempDir.h"

#include <OdRxSystem.h>

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace {

// The layer stays started for this binary's tests.
OdRxObjectImpl<ExSystemServices> &services()
{
    static OdRxObjectImpl<ExSystemServices> s;
    // Both statics are set up once, in this order, on the first call, so the layer starts with an
    // object that already exists. The comma expression supplies the bool that makes the call part
    // of an initialiser.
    static const bool started = (odInitialize(&s), true);
    (void)started;
    return s;
}

// Calls services() only for its side effect of starting the layer. The English setting is what the
// read-back test later sees as measurement 0.
OdDbDatabasePtr newDatabase()
{
    services();
    return ExHostAppServices().createDatabase(true, OdDb::kEnglish);
}

// Returns the same entity that was added, so a test can set its geometry and text after it is in
// model space. Model space is held for writing only until this function returns.
template <typename T>
OdSmartPtr<T> append(OdDbDatabase &db, OdSmartPtr<T> e)
{
    e->setDatabaseDefaults(&db);
    OdDbBlockTableRecordPtr ms = db.getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    ms->appendOdDbEntity(e);
    return e;
}

// The stream pointer is local and goes away on return, so writtenAndRead() does not start the
// outside reader while this function still holds the file.
void writeTo(OdDbDatabase &db, const QString &path)
{
    OdStreamBufPtr s = services().createFile(OdString(path.toStdWString()), Oda::kFileWrite,
                                             Oda::kShareDenyReadWrite, Oda::kCreateAlways);
    db.writeFile(s.get(), OdDb::kDwg, OdDb::vAC27, true, 16);
}

// Writes the database into the folder and reads the file back with ezdxf.
dxfcheck::Drawing writtenAndRead(OdDbDatabase &db, const TempDir &dir, const char *name)
{
    const QString path = dir.file(QLatin1String(name));
    writeTo(db, path);
    return dxfcheck::read(path);
}

} // namespace

// With a height of 100, "12" is 2 * 0.6 * 100 = 120 wide and 100 high, so centring it gives
// -60..60 and 50..-50. Two lines reach down 100 + 500/3. "aaaa bbbb" would need 540, more than
// 300, and splits into lines of 240; the four CJK characters need 400 and split into pairs of 200.
TEST(MTextBox, CornersFollowAttachmentHeightAndWrapping)
{
    // Latin characters advance 0.6 h, CJK ones h; lines 5/3 h apart.
    struct Case {
        const wchar_t *text;
        double width;
        OdDbMText::AttachmentPoint attachment;
        // Expected box with y pointing up, relative to the insertion point, which is why a
        // top-left attachment has negative bottoms.
        double left, top, right, bottom;
    } cases[] = {
        {L"12", 1000, OdDbMText::kMiddleCenter, -60, 50, 60, -50},
        {L"12", 1000, OdDbMText::kTopLeft, 0, 0, 120, -100},
        {L"12", 1000, OdDbMText::kBottomRight, -120, 100, 0, 0},
        {L"ab\\Pcd", 1000, OdDbMText::kTopLeft, 0, 0, 120, -100 - 500.0 / 3.0},
        {L"aaaa bbbb", 300, OdDbMText::kTopLeft, 0, 0, 240, -100 - 500.0 / 3.0},   // wraps at the space
        {L"轴网编号", 250, OdDbMText::kTopLeft, 0, 0, 200, -100 - 500.0 / 3.0},   // CJK breaks anywhere
        {L"aaaaaaaa", 100, OdDbMText::kTopLeft, 0, 0, 480, -100},                 // a long word stays whole
    };
    OdDbDatabasePtr db = newDatabase();
    for (const Case &c : cases) {
        OdDbMTextPtr t = OdDbMText::createObject();
        t->setContents(c.text);
        t->setTextHeight(100);
        t->setWidth(c.width);
        t->setAttachment(c.attachment);
        // The corners come as top left, top right, bottom left, bottom right, not as a walk around
        // the box.
        OdGePoint3dArray p;
        t->getActualBoundingPoints(p);
        // Has to stop the test on a mismatch, because the lines below index all four points.
        ASSERT_EQ(p.size(), 4u);
        SCOPED_TRACE(OdString(c.text).toUtf8());
        EXPECT_NEAR(p[0].x, c.left, 1e-9);
        EXPECT_NEAR(p[0].y, c.top, 1e-9);
        EXPECT_NEAR(p[1].x, c.right, 1e-9);
        EXPECT_NEAR(p[2].y, c.bottom, 1e-9);
        EXPECT_NEAR(p[3].x, c.right, 1e-9);
        EXPECT_NEAR(p[3].y, c.bottom, 1e-9);
    }
}

TEST(DrawingObjects, OpeningChecksIdsAndClasses)
{
    OdDbDatabasePtr db = newDatabase();
    EXPECT_THROW(OdDbObjectId().safeOpenObject(), OdError);
    // EXPECT_THROW cannot look at the error code, hence the explicit try. FAIL() returns from the
    // test and does not throw, so the catch below cannot swallow it.
    try {
        OdDbLayerTablePtr wrong = db->getTextStyleTableId().safeOpenObject();
        FAIL() << "a text style table opened as a layer table";
    } catch (const OdError &e) {
        EXPECT_EQ(e.code(), eNotThatKindOfClass);
    }

    OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    // A new database already has layer "0", so adding a second record of that name must be
    // refused.
    OdDbLayerTableRecordPtr again = OdDbLayerTableRecord::createObject();
    again->setName(L"0");
    EXPECT_THROW(layers->add(again), OdError);

    OdDbLayerTableRecordPtr extra = OdDbLayerTableRecord::createObject();
    extra->setName(L"gone");
    const OdDbObjectId id = layers->add(extra);
    // Erasing hides the record without forgetting it: a plain lookup by name gives a null id, and
    // passing true still finds it.
    extra->erase();
    EXPECT_TRUE(layers->getIdAt(L"gone").isNull());
    EXPECT_FALSE(layers->getIdAt(L"gone", true).isNull());
    // Only layer "0" is left: the duplicate was never added and "gone" is erased.
    EXPECT_EQ(layers->recordIds().size(), 1u);
    // openObject() answers an erased id with a null pointer, where safeOpenObject() on a null id
    // throws.
    EXPECT_TRUE(id.openObject().isNull());
}

TEST(DrawingObjects, ExtentsNeedEntities)
{
    OdDbDatabasePtr db = newDatabase();
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
    OdGeExtents3d ext;
    // An empty model space reports an error code instead of throwing or handing out a box at the
    // origin.
    EXPECT_EQ(ms->getGeomExtents(ext), eInvalidExtents);
    OdDbLinePtr l = append(*db, OdDbLine::createObject());
    // The points are set after the line was appended, so the extents must follow the entity's
    // current geometry. From (-5, 2) to (7, -3) the smallest x is -5 and the largest y is 2.
    l->setStartPoint({-5, 2, 0});
    l->setEndPoint({7, -3, 0});
    ASSERT_EQ(ms->getGeomExtents(ext), eOk);
    EXPECT_DOUBLE_EQ(ext.minPoint().x, -5);
    EXPECT_DOUBLE_EQ(ext.maxPoint().y, 2);
}

// A stream opened with kCreateAlways must not touch the existing file until the write is complete,
// so a write that breaks off halfway costs the user nothing.
TEST(DrawingFiles, AFailedWriteLeavesTheOldFile)
{
    TempDir dir;
    const QString path = dir.file("plan.dxf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old drawing");
    old.close();
    {
        // The inner block drops the stream before the file is read again below.
        OdStreamBufPtr s = services().createFile(OdString(path.toStdWString()), Oda::kFileWrite,
                                                 Oda::kShareDenyReadWrite, Oda::kCreateAlways);
        s->putBytes("0\nSECTION\n", 10); // released before it is finished
    }
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old drawing"));

    try {
        // The error must come from createFile() itself, before a caller starts to write.
        services().createFile(OdString(dir.file("missing/plan.dxf").toStdWString()), Oda::kFileWrite,
                              Oda::kShareDenyReadWrite, Oda::kCreateAlways);
        FAIL() << "a file in a missing folder was created";
    } catch (const OdError &e) {
        EXPECT_EQ(e.code(), eCantOpenFile);
    }
    EXPECT_FALSE(QFile::exists(dir.file("missing/plan.dxf")));
}

TEST(DrawingFiles, ReadBackByEzdxf)
{
    if (!dxfcheck::ezdxfMissing().isEmpty())
        GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    OdDbDatabasePtr db = newDatabase();
    // Pure green has an exact index colour, 3, while this grey has none, so the two cover an exact
    // and a nearest match.
    OdCmColor green;
    green.setRGB(0, 255, 0);
    OdCmColor grey;
    grey.setRGB(200, 200, 200);
    OdDbLinePtr line = append(*db, OdDbLine::createObject());
    line->setEndPoint({1000, 500, 0});
    line->setColor(green);
    OdDbMTextPtr text = append(*db, OdDbMText::createObject());
    text->setContents(L"轴 A\nB");
    text->setTextHeight(300);
    text->setWidth(1000);
    text->setAttachment(OdDbMText::kMiddleCenter);
    text->setColor(grey);
    OdDbHatchPtr hatch = append(*db, OdDbHatch::createObject());
    hatch->setPattern(OdDbHatch::kPreDefined, L"SOLID");
    hatch->appendLoop(0, {new OdGeLineSeg2d({0, 0}, {100, 0}), new OdGeLineSeg2d({100, 0}, {100, 100}),
                          new OdGeLineSeg2d({100, 100}, {0, 0})});
    // This triangle lies inside the first one, so the hatch has an outer boundary and an inner
    // one, and both must survive as separate loops.
    hatch->appendLoop(0, {new OdGeLineSeg2d({60, 10}, {90, 10}), new OdGeLineSeg2d({90, 10}, {90, 40}),
                          new OdGeLineSeg2d({90, 40}, {60, 10})});
    OdDbHatchPtr pattern = append(*db, OdDbHatch::createObject());
    pattern->setPattern(OdDbHatch::kPreDefined, L"ANSI37");
    pattern->setPatternScale(127);
    pattern->appendLoop(0, {new OdGeLineSeg2d({0, 0}, {10, 0}), new OdGeLineSeg2d({10, 0}, {0, 10}),
                            new OdGeLineSeg2d({0, 10}, {0, 0})});
    OdDbPolylinePtr pl = append(*db, OdDbPolyline::createObject());
    pl->addVertexAt(0, {0, 0});
    pl->addVertexAt(1, {50, 0});
    pl->setWidthsAt(1, 2, 2);
    pl->setClosed(true);
    OdDbTextPtr single = append(*db, OdDbText::createObject());
    single->setTextString(L"T1");
    single->setHorizontalMode(OdDbText::kTextCenter);
    OdDbViewportTableRecordPtr vp =
        OdDbViewportTablePtr(db->getViewportTableId().safeOpenObject())->getAt(L"*Active", OdDb::kForWrite);
    ASSERT_FALSE(vp.isNull());
    // DXF keeps the height and the aspect ratio of a viewport, not its width, so 1200 by 600 is
    // read back as height 600 and aspect 2.
    vp->setCenterPoint({500, 250});
    vp->setHeight(600);
    vp->setWidth(1200);

    TempDir dir;
    const dxfcheck::Drawing d = writtenAndRead(*db, dir, "entities.dxf");
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_EQ(d.json.value("acadver").toString(), "AC1027");
    EXPECT_EQ(d.json.value("measurement").toInt(), 0);
    // Both lists must be empty: a file that ezdxf could load only after repairing it counts as
    // badly written.
    EXPECT_TRUE(d.errors().isEmpty()) << QJsonDocument(d.errors()).toJson().toStdString();
    EXPECT_TRUE(d.fixes().isEmpty()) << QJsonDocument(d.fixes()).toJson().toStdString();

    // at(0) on an empty array gives an undefined value, so a missing entity shows up as failed
    // comparisons and not as a crash.
    const QJsonObject l = d.ofType("LINE").at(0).toObject();
    EXPECT_EQ(l.value("layer").toString(), "0");
    EXPECT_EQ(l.value("color").toInt(), 3);
    EXPECT_EQ(l.value("rgb").toArray(), (QJsonArray{0, 255, 0}));
    EXPECT_EQ(l.value("end").toArray().at(0).toDouble(), 1000.0);

    const QJsonObject t = d.ofType("MTEXT").at(0).toObject();
    EXPECT_EQ(t.value("text").toString(), QString::fromUtf8("轴 A\nB"));
    // DXF numbers the attachment points row by row from the top left, which makes middle centre 5.
    EXPECT_EQ(t.value("attachment").toInt(), 5);
    EXPECT_EQ(t.value("height").toDouble(), 300.0);
    EXPECT_EQ(t.value("color").toInt(), 9); // nearest index colour of the grey
    EXPECT_EQ(t.value("rgb").toArray(), (QJsonArray{200, 200, 200}));

    const QJsonArray hatches = d.ofType("HATCH");
    ASSERT_EQ(hatches.size(), 2);
    EXPECT_TRUE(hatches.at(0).toObject().value("solid").toBool());
    EXPECT_EQ(hatches.at(0).toObject().value("loops").toArray().size(), 2);
    EXPECT_EQ(hatches.at(1).toObject().value("pattern").toString(), "ANSI37");
    EXPECT_TRUE(d.ofType("LWPOLYLINE").at(0).toObject().value("closed").toBool());
    EXPECT_EQ(d.ofType("TEXT").at(0).toObject().value("halign").toInt(), 1);

    const QJsonObject v = d.json.value("vport").toObject();
    EXPECT_DOUBLE_EQ(v.value("height").toDouble(), 600.0);
    EXPECT_DOUBLE_EQ(v.value("aspect").toDouble(), 2.0);
    EXPECT_EQ(v.value("center").toArray(), (QJsonArray{500.0, 250.0}));
}

// Names go into multi-line texts as the user typed them: characters that
// start format codes ("\", "{", "}", "^", "%%") must not change the font or
// turn into symbols in another program.
TEST(DrawingFiles, MultiLineTextsShowNamesAsTyped)
{
    if (!dxfcheck::ezdxfMissing().isEmpty())
        GTEST_SKIP() << dxfcheck::ezdxfMissing().toStdString();
    const std::wstring names[] = {
        L"{\\fArial|b1;x}%%c", // another font, then a diameter sign
        L"1层\\P2层",          // a paragraph break
        L"%%%",                 // a run of percent signs
        L"100%%d %%p %%u",      // degree, plus-minus, underline
        L"\\S1^2;",            // a stacked fraction
        L"A^I^JB",              // caret codes for tab and line feed
        L"末尾\\",              // a trailing backslash
        L"50%",                 // honest text stays as it is
    };
    OdDbDatabasePtr db = newDatabase();
    // Each name gets its own entity, and the check below relies on them being read back in the
    // order they were appended.
    for (const std::wstring &name : names) {
        OdDbMTextPtr text = append(*db, OdDbMText::createObject());
        text->setContents(OdString(name));
        text->setTextHeight(300);
        text->setWidth(1000);
    }
    TempDir dir;
    const dxfcheck::Drawing d = writtenAndRead(*db, dir, "names.dxf");
    ASSERT_TRUE(d.ok) << d.error.toStdString();
    EXPECT_TRUE(d.errors().isEmpty()) << QJsonDocument(d.errors()).toJson().toStdString();
    const QJsonArray texts = d.ofType("MTEXT");
    // Stops on a wrong count, which also keeps names[i] within the array in the loop.
    ASSERT_EQ(texts.size(), int(std::size(names)));
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts.at(i).toObject().value("text").toString(), QString::fromStdWString(names[i]))
            << "name " << i;
}

// Creating a database while the layer is stopped must throw. That check is an EXPECT, so even when
// it fails the test goes on to restart the layer for the others.
TEST(DrawingFiles, DatabasesNeedTheStartedLayer)
{
    services();
    odUninitialize();
    EXPECT_THROW(ExHostAppServices().createDatabase(), OdError);
    // services() cannot do this restart, since its static initialiser has already run and will not
    // run twice.
    odInitialize(&services());
    EXPECT_NO_THROW(ExHostAppServices().createDatabase());
}
