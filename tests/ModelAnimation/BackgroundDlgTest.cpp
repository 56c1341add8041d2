/*
 * Checks the background settings from stored JSON to rendered picture, for the dialog and for the
 * separate BackgroundTypeWidget. Settings enter through initFromSkyData, pass through sliders,
 * spin boxes and colour buttons, and leave through writeSkyData, while the preview's viewport and
 * sky renderer show what the controls have applied. Modal dialogs block their caller, so their
 * answer is queued before the click or call that opens them. The workspace tests add the way from
 * an accepted dialog into the document and the main view.
 */
#include <AniActionManager.h>
#include <BackgroundDlg.h>
#include <BackgroundTypeWidget.h>
#include <PictureMatch.h>
#include <ModelViewerWidget.h>
#include <ViewerBase.h>

#include <vgx/CImage.h>
#include <vgx/CSky.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <json/json.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

Json::Value parse(const char *text)
{
    // The parser chooses the number type from the text: 1 becomes an integer and 1.0 a real, a
    // difference the tests of "Sky" depend on. The result of parsing is not checked, so the
    // literals must be valid JSON.
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

// Every member the dialog writes, as stored by a dialog opened on no settings.
const char *kDefaultObject = R"({"Sky":1,"BackGroundType":0,"ClrTopLeft":4279151321,"ClrTopRight":4279058142,
 "ClrBottomLeft":4292667886,"ClrBottomRight":4292467146,"SunDirX":0,"SunDirY":-1,"SunDirZ":-0.37,
 "SunEnergy":10,"Mie":6,"Rayleigh":2,"Gamma":6,"CloudCover":33,"CloudScale":100,"CloudWeight":50,
 "CloudClr":4294967295,"GroundClr":4285241651})";

// Numbers compare by value (an integer 0 equals a real 0), the rest exactly.
void expectSameObject(const Json::Value &expected, const Json::Value &actual)
{
    // A failed ASSERT leaves only this helper, before member names are asked of something that is
    // not an object.
    ASSERT_TRUE(actual.isObject());
    // Comparing the name lists makes both a missing and an extra member fail; the loop then has
    // only values to compare.
    EXPECT_EQ(actual.getMemberNames(), expected.getMemberNames());
    for (const std::string &k : expected.getMemberNames()) {
        const Json::Value &e = expected[k], &a = actual[k];
        // Booleans are kept out because some jsoncpp releases count them as numeric, and then true
        // would pass as 1.
        if (e.isNumeric() && !e.isBool()) {
            EXPECT_TRUE(a.isNumeric() && !a.isBool()) << k;
            // Colours take up to 32 bits, which a double holds exactly, so the small tolerance
            // matters only for the sun direction.
            EXPECT_NEAR(a.asDouble(), e.asDouble(), 1e-9) << k;
        } else {
            EXPECT_EQ(a, e) << k;
        }
    }
}

// Answers the next modal dialog (a colour choice or the dialog itself).
void answerModal(std::function<void(QWidget *)> answer)
{
    // The timer fires once an event loop runs, which is the one started by the modal dialog. Call
    // this before the code that opens the dialog, since that code does not return until the dialog
    // is closed.
    QTimer::singleShot(0, [answer] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w) {
            // No dialog is up yet, so the same answer is queued again for a later turn of the
            // loop.
            answerModal(answer);
            return;
        }
        // The answer has to close the dialog, otherwise the code that opened it never returns.
        answer(w);
    });
}

// Finds the dialog's controls by object name, so renaming one in the dialog breaks the tests at
// run time and not at compile time.
class BackgroundDlgTest : public ::testing::Test
{
protected:
    template <class T> T *child(const char *name) const
    {
        T *w = dlg.findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QSlider *slider(const char *name) const { return child<QSlider>(name); }
    QDoubleSpinBox *spin(const char *name) const { return child<QDoubleSpinBox>(name); }
    Json::Value written() const
    {
        // Starts from an empty object, so the result holds nothing but what the dialog wrote.
        Json::Value v(Json::objectValue);
        dlg.writeSkyData(v);
        return v;
    }
    vgx::CViewport *previewPort() const { return dlg.preview()->viewer()->ActiveViewport(); }
    vgx::CSkyAtmosphere *previewSky() const
    {
        // Reads the sky from the viewport and not from the dialog, so it shows what is really
        // attached to the preview. The cast gives null for any other sky type.
        return dynamic_cast<vgx::CSkyAtmosphere *>(previewPort()->GetSky());
    }
    static void chooseColour(QColor c)
    {
        // Queues a choice for the colour dialog opened next; the click that opens it has to
        // follow.
        answerModal([c](QWidget *w) {
            auto *d = qobject_cast<QColorDialog *>(w);
            ASSERT_NE(d, nullptr);
            d->setCurrentColor(c);
            d->accept();
        });
    }

    // Mutable, so that the const helpers can call dialog methods that are not const.
    mutable BackgroundDlg dlg;
};

TEST_F(BackgroundDlgTest, NoSettingsOpenTheDefaultSkyAndAreStoredInFull)
{
    // A null value opens the full defaults. An object with members missing is treated differently:
    // there each absent member reads as 0.
    dlg.initFromSkyData(Json::Value());
    EXPECT_TRUE(child<QRadioButton>("m_radioBtnAtmosphere")->isChecked());
    EXPECT_EQ(child<QComboBox>("m_pcbBckGroundType")->currentIndex(), 0);
    EXPECT_EQ(dlg.size(), QSize(848, 560));
    ASSERT_NE(dlg.skyRenderer(), nullptr);
    EXPECT_EQ(previewPort()->GetBackgroundType(), vgx::BG_SKY);
    const vgx::CSkyAtmosphere *sky = dlg.skyRenderer();
    EXPECT_FLOAT_EQ(sky->GetSunDirection().z, -0.37f);
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 10);
    // Slider 6 of 100 is scaled by 0.01, giving 0.0006. The slider 2 for Rayleigh is scaled by
    // 0.2, giving 0.004.
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.0006f);
    EXPECT_FLOAT_EQ(sky->GetKRayleigh(), 0.004f);
    // Gamma runs from 1 to 4: 6 / 100 * 3 + 1 = 1.18.
    EXPECT_FLOAT_EQ(sky->GetGamma(), 1.18f);
    // Cover is inverted for the renderer: a slider at 33 becomes 1 - 0.33 = 0.67.
    EXPECT_FLOAT_EQ(sky->GetCloudCover(), 0.67f);
    EXPECT_FLOAT_EQ(sky->GetNoiseScale(), 32);
    EXPECT_FLOAT_EQ(sky->GetNoiseWeight(), 0.5f);
    // The default ground colour is 0xFF6B9933, and its green byte 0x99 is 153, so 153 / 255 = 0.6.
    EXPECT_FLOAT_EQ(sky->GetGroundColor().y, 0.6f);
    EXPECT_EQ(child<QLabel>("cloudCoverNumLabel")->text(), QStringLiteral("33"));
    expectSameObject(parse(kDefaultObject), written());
}

TEST_F(BackgroundDlgTest, SettingsComeBackThroughTheControls)
{
    struct Case
    {
        // A null "out" means the settings must come back exactly as they went in. In the second
        // case directions are rounded to two decimals (-0.777 to -0.78) while sliders cut off the
        // fraction (55.9 to 55). In the third, the negative colour -16777216 returns as the
        // unsigned 4278190080, the same 32 bits.
        const char *name, *in, *out;
    } cases[] = {
        {"sky", R"({"Sky":1,"BackGroundType":1,"ClrTopLeft":4278190335,"ClrTopRight":4278255360,
           "ClrBottomLeft":4294901760,"ClrBottomRight":4286611584,"SunDirX":0.5,"SunDirY":-0.25,"SunDirZ":1,
           "SunEnergy":55,"Mie":50,"Rayleigh":100,"Gamma":0,"CloudCover":100,"CloudScale":7,"CloudWeight":99,
           "CloudClr":4291611852,"GroundClr":4278222848})",
         nullptr},
        {"colour, rounded and truncated", R"({"Sky":0,"BackGroundType":0,"ClrTopLeft":4279151321,
           "ClrTopRight":4279058142,"ClrBottomLeft":4292667886,"ClrBottomRight":4292467146,"SunDirX":0.333,
           "SunDirY":-0.777,"SunDirZ":0.005,"SunEnergy":55.9,"Mie":1,"Rayleigh":2,"Gamma":3,"CloudCover":12.7,
           "CloudScale":4,"CloudWeight":5,"CloudClr":4294967295,"GroundClr":4285241651})",
         R"({"Sky":0,"BackGroundType":0,"ClrTopLeft":4279151321,"ClrTopRight":4279058142,
           "ClrBottomLeft":4292667886,"ClrBottomRight":4292467146,"SunDirX":0.33,"SunDirY":-0.78,"SunDirZ":0.01,
           "SunEnergy":55,"Mie":1,"Rayleigh":2,"Gamma":3,"CloudCover":12,"CloudScale":4,"CloudWeight":5,
           "CloudClr":4294967295,"GroundClr":4285241651})"},
        {"missing members read as 0, true is not the sky", R"({"Sky":true,"ClrTopLeft":-16777216})",
         R"({"Sky":0,"BackGroundType":0,"ClrTopLeft":4278190080,"ClrTopRight":0,"ClrBottomLeft":0,
           "ClrBottomRight":0,"SunDirX":0,"SunDirY":0,"SunDirZ":0,"SunEnergy":0,"Mie":0,"Rayleigh":0,"Gamma":0,
           "CloudCover":0,"CloudScale":0,"CloudWeight":0,"CloudClr":0,"GroundClr":0})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog per case, so no control keeps a value from the case before.
        BackgroundDlg d;
        d.initFromSkyData(parse(c.in));
        Json::Value out(Json::objectValue);
        d.writeSkyData(out);
        expectSameObject(parse(c.out ? c.out : c.in), out);
    }
}

TEST_F(BackgroundDlgTest, OnlyTheIntegerOneOpensTheSky)
{
    struct Case
    {
        // Neither true, 1.0 nor "1" opens the sky, although each would convert to one. Code that
        // stores the setting has to write an integer.
        const char *settings;
        bool sky;
    } cases[] = {{R"({"Sky":1})", true},   {R"({"Sky":true})", false}, {R"({"Sky":1.0})", false},
                 {R"({"Sky":"1"})", false}, {R"({"Sky":0})", false},    {R"({"BackGroundType":1})", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        BackgroundDlg d;
        d.initFromSkyData(parse(c.settings));
        EXPECT_EQ(d.findChild<QRadioButton *>(QStringLiteral("m_radioBtnAtmosphere"))->isChecked(), c.sky);
        EXPECT_EQ(d.skyRenderer() != nullptr, c.sky);
        // The dialog is never shown here, so isVisible() would be false for both pages.
        // isVisibleTo() tells which one would appear.
        EXPECT_EQ(d.findChild<QWidget *>(QStringLiteral("m_wgtSky"))->isVisibleTo(&d), c.sky);
        EXPECT_EQ(d.findChild<QWidget *>(QStringLiteral("m_wgtColor"))->isVisibleTo(&d), !c.sky);
        Json::Value out(Json::objectValue);
        d.writeSkyData(out);
        EXPECT_EQ(out["Sky"].asInt(), c.sky ? 1 : 0);
    }
}

TEST_F(BackgroundDlgTest, SlidersReachTheRendererOnlyInSkyMode)
{
    dlg.initFromSkyData(Json::Value());
    // The values differ from the defaults, so each check below needs its slider to have reached
    // the renderer. For example 25 for Rayleigh gives 0.25 * 0.2 = 0.05, and cover 100 gives 0.
    slider("sunEnergySlider")->setValue(55);
    slider("mieSlider")->setValue(50);
    slider("gammaSlider")->setValue(0);
    slider("cloudCoverSlider")->setValue(100);
    slider("rayleighSlider")->setValue(25);
    slider("cloudScaleSlider")->setValue(50);
    slider("cloudWeightSlider")->setValue(20);
    spin("sunDirSpinX")->setValue(0.5);
    // This pointer is used across both mode changes below, so the test relies on the renderer
    // object staying alive in colour mode.
    const vgx::CSkyAtmosphere *sky = previewSky();
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 55);
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.005f);
    EXPECT_FLOAT_EQ(sky->GetGamma(), 1);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(), 0);
    EXPECT_FLOAT_EQ(sky->GetKRayleigh(), 0.05f);
    EXPECT_FLOAT_EQ(sky->GetNoiseScale(), 16);
    EXPECT_FLOAT_EQ(sky->GetNoiseWeight(), 0.2f);
    EXPECT_FLOAT_EQ(sky->GetSunDirection().x, 0.5f);

    child<QRadioButton>("m_radioBtnBkgColor")->click();
    // The dialog reports no renderer in colour mode, which is what holds back the slider changes
    // that follow.
    EXPECT_EQ(dlg.skyRenderer(), nullptr);
    slider("mieSlider")->setValue(90);
    EXPECT_EQ(child<QLabel>("mieNumLabel")->text(), QStringLiteral("90"));
    // The label has followed the slider to 90, while the renderer still has the 0.005 set earlier.
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.005f);

    // Back in sky mode every control reaches the renderer again.
    child<QRadioButton>("m_radioBtnAtmosphere")->click();
    EXPECT_EQ(previewPort()->GetBackgroundType(), vgx::BG_SKY);
    // The value moved in colour mode is applied now: 90 / 100 * 0.01 = 0.009.
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.009f);
}

TEST_F(BackgroundDlgTest, QuickSettingsSetEveryControlInSkyModeAndNothingInColourMode)
{
    struct Case
    {
        const char *button;
        double x, y, z;
        int energy, mie, rayleigh, gamma, cover, scale, weight;
        quint32 cloud;
    } cases[] = {
        {"fastMorningButton", -1, 0, -0.07, 6, 5, 2, 10, 50, 100, 60, 0xFFFFEBD2},
        {"fastNoonButton", 0, 0, -1, 10, 6, 2, 6, 40, 100, 50, 0xFFFFFFFF},
        {"fastDuskButton", 1, 0, -0.1, 8, 8, 3, 20, 60, 100, 35, 0xFFDF7930},
        {"fastOvercastButton", 0, -0.1, -1, 7, 0, 1, 7, 100, 100, 30, 0xFF424242},
        {"resetButton", 0, -1, -0.37, 10, 6, 2, 6, 33, 100, 50, 0xFFFFFFFF},
    };
    // Every slider starts at 90 and both colours at opaque black, values no button sets, so a
    // control that a button forgets would show up.
    dlg.initFromSkyData(parse(R"({"Sky":1,"SunEnergy":90,"Mie":90,"Rayleigh":90,"Gamma":90,"CloudCover":90,
        "CloudScale":90,"CloudWeight":90,"CloudClr":4278190080,"GroundClr":4278190080})"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        child<QPushButton>(c.button)->click();
        const Json::Value v = written();
        EXPECT_DOUBLE_EQ(v["SunDirX"].asDouble(), c.x);
        EXPECT_DOUBLE_EQ(v["SunDirY"].asDouble(), c.y);
        EXPECT_DOUBLE_EQ(v["SunDirZ"].asDouble(), c.z);
        // The order here must match the expected array below, since the two are compared by
        // position.
        const int sliders[] = {v["SunEnergy"].asInt(), v["Mie"].asInt(),        v["Rayleigh"].asInt(),
                               v["Gamma"].asInt(),     v["CloudCover"].asInt(), v["CloudScale"].asInt(),
                               v["CloudWeight"].asInt()};
        const int expected[] = {c.energy, c.mie, c.rayleigh, c.gamma, c.cover, c.scale, c.weight};
        EXPECT_TRUE(std::equal(std::begin(sliders), std::end(sliders), std::begin(expected)));
        EXPECT_EQ(v["CloudClr"].asUInt(), c.cloud);
        // The ground colour is the same for all five buttons, so it is not part of the table.
        EXPECT_EQ(v["GroundClr"].asUInt(), 0xFF6B9933u);
        const vgx::CSkyAtmosphere *sky = previewSky();
        EXPECT_FLOAT_EQ(sky->GetSunDirection().z, float(c.z));
        EXPECT_FLOAT_EQ(sky->GetSunEnergy(), float(c.energy));
        EXPECT_FLOAT_EQ(sky->GetKMie(), float(c.mie) / 100.0f * 0.01f);
        EXPECT_FLOAT_EQ(sky->GetCloudCover(), 1.0f - float(c.cover) / 100.0f);
        // Red is the byte above bit 16. For the dusk colour 0xFFDF7930 that is 0xDF, so 223 / 255.
        EXPECT_FLOAT_EQ(sky->GetCloudColor().x, float((c.cloud >> 16) & 0xFF) / 255.0f);
        EXPECT_FLOAT_EQ(sky->GetGroundColor().x, 107.0f / 255.0f);
    }

    child<QRadioButton>("m_radioBtnBkgColor")->click();
    const Json::Value before = written();
    // All five buttons are clicked in turn and the written settings must still equal those taken
    // before.
    for (const Case &c : cases)
        child<QPushButton>(c.button)->click();
    EXPECT_EQ(written(), before);
}

TEST_F(BackgroundDlgTest, SingleColourKeepsTheOtherCornersForTheGradient)
{
    // The corners are red, green, blue and yellow in the order top left, top right, bottom left,
    // bottom right, so a mixed-up corner is visible in any check.
    dlg.initFromSkyData(parse(R"({"Sky":0,"BackGroundType":0,"ClrTopLeft":4294901760,"ClrTopRight":4278255360,
        "ClrBottomLeft":4278190335,"ClrBottomRight":4294967040})"));
    EXPECT_EQ(previewPort()->GetBackgroundType(), vgx::BG_GRADIENT);
    auto *combo = child<QComboBox>("m_pcbBckGroundType");
    // Index 1 is the single colour, painted from the top left corner; the other three values are
    // kept but not shown.
    combo->setCurrentIndex(1);
    EXPECT_EQ(previewPort()->GetBackgroundType(), vgx::BG_COLOR);
    EXPECT_EQ(previewPort()->GetBackgroundColor(3).r, 255);
    // Corner 3 was yellow, which also has red at 255. Only green at 0 proves that it now shows the
    // red of the top left.
    EXPECT_EQ(previewPort()->GetBackgroundColor(3).g, 0);
    EXPECT_EQ(child<QPushButton>("m_pbtnTopLeftColor")->text(), QStringLiteral("颜色"));
    for (const char *name : {"m_pbtnTopRightColor", "m_pbtnBottomLeftColor", "m_pbtnBottomRightColor",
                             "m_plbTopRightColor"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    combo->setCurrentIndex(0);
    EXPECT_EQ(previewPort()->GetBackgroundType(), vgx::BG_GRADIENT);
    EXPECT_EQ(child<QPushButton>("m_pbtnTopLeftColor")->text(), QStringLiteral("左上颜色"));
    // The yellow of this corner returns, so the single colour must not have overwritten the stored
    // corners.
    const vgx::CColor br = previewPort()->GetBackgroundColor(3);
    EXPECT_EQ(br.r, 255);
    EXPECT_EQ(br.g, 255);
    EXPECT_EQ(br.b, 0);
    EXPECT_EQ(written()["ClrTopRight"].asUInt(), 4278255360u);
}

TEST_F(BackgroundDlgTest, CornerAndCloudColoursComeFromTheirChoosers)
{
    dlg.initFromSkyData(parse(R"({"Sky":0})"));
    chooseColour(QColor(1, 2, 3, 40)); // alpha is not kept
    // The click returns only after the queued answer has closed the colour dialog.
    child<QPushButton>("m_pbtnBottomLeftColor")->click();
    EXPECT_EQ(written()["ClrBottomLeft"].asUInt(), 0xFF010203u);
    // Corner 2 of the viewport is the bottom left one, and the choice reaches the preview at once.
    EXPECT_EQ(previewPort()->GetBackgroundColor(2).b, 3);

    // A rejected choice has to leave the earlier colour in place.
    answerModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    child<QPushButton>("m_pbtnBottomLeftColor")->click();
    EXPECT_EQ(written()["ClrBottomLeft"].asUInt(), 0xFF010203u);

    child<QPushButton>("m_pbtnResetColor")->click();
    // Reset brings back the default of this corner, the same number that opening without settings
    // stores.
    EXPECT_EQ(written()["ClrBottomLeft"].asUInt(), 4292667886u);

    chooseColour(QColor(10, 20, 30));
    // The ground colour can be set in colour mode as well. The sky page is hidden then, but
    // click() works on a hidden button.
    child<QPushButton>("groundColorButton")->click();
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E, below an alpha of 0xFF.
    EXPECT_EQ(written()["GroundClr"].asUInt(), 0xFF0A141Eu);
    EXPECT_EQ(child<QPushButton>("groundColorButton")->styleSheet(), QStringLiteral("background-color: rgb(10,20,30);"));
}

TEST_F(BackgroundDlgTest, ColourModeKeepsTheHeightAndSkyModeNeedsRoom)
{
    dlg.initFromSkyData(Json::Value());
    dlg.resize(848, 700);
    // Changing to colour lowers the minimum height to 300 but does not shrink the dialog; going
    // back raises the minimum to 560.
    child<QRadioButton>("m_radioBtnBkgColor")->click();
    EXPECT_EQ(dlg.height(), 700);
    EXPECT_EQ(dlg.minimumHeight(), 300);
    child<QRadioButton>("m_radioBtnAtmosphere")->click();
    EXPECT_EQ(dlg.minimumHeight(), 560);
}

// Works on the document obtained from AniActionManager and a real workspace view. The sky data is
// cleared before and after each test, so that no settings pass from one test to the next.
class WorkspaceBackgroundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance is selected first, because the next line fetches whichever one is current.
        AniActionManager::selectInstance(false);
        doc = AniActionManager::instance();
        doc->setSkyData(Json::Value());
    }
    void TearDown() override { doc->setSkyData(Json::Value()); }
    // Borrowed from the manager and not deleted here.
    AniActionManager *doc = nullptr;
    ModelViewerWidget view;
};

TEST_F(WorkspaceBackgroundTest, CancelChangesNothingAndOkAppliesAndKeeps)
{
    const Json::Value colours = parse(R"({"Sky":0,"BackGroundType":1,"ClrTopLeft":4294901760})");
    doc->setSkyData(colours);
    // Document and view are set separately: storing the data and showing it are two calls.
    view.applySkyData(colours);

    answerModal([](QWidget *w) {
        // The controls are changed before Cancel is pressed, so the checks below prove that these
        // changes are dropped and not that there were none.
        for (QSlider *s : w->findChildren<QSlider *>())
            s->setValue(77);
        w->findChild<QRadioButton *>(QStringLiteral("m_radioBtnAtmosphere"))->click();
        w->findChild<QPushButton *>(QStringLiteral("m_cancel"))->click();
    });
    EXPECT_FALSE(BackgroundDlg::editBackground(*doc, view));
    EXPECT_EQ(doc->skyData(), colours);
    vgx::CViewport *port = view.sceneViewer()->ActiveViewport();
    // The view still shows the single colour of type 1, although sky mode was chosen in the
    // dialog.
    EXPECT_EQ(port->GetBackgroundType(), vgx::BG_COLOR);

    answerModal([](QWidget *w) {
        w->findChild<QRadioButton *>(QStringLiteral("m_radioBtnAtmosphere"))->click();
        w->findChild<QPushButton *>(QStringLiteral("fastDuskButton"))->click();
        w->findChild<QPushButton *>(QStringLiteral("m_ok"))->click();
    });
    EXPECT_TRUE(BackgroundDlg::editBackground(*doc, view));
    const Json::Value kept = doc->skyData();
    // Compared with an integer value, not just a number, because only the integer 1 opens the sky
    // next time.
    EXPECT_EQ(kept["Sky"], Json::Value(1));
    EXPECT_DOUBLE_EQ(kept["SunDirZ"].asDouble(), -0.1);
    EXPECT_EQ(kept["CloudClr"].asUInt(), 0xFFDF7930u);
    // The colour set before is stored along with the sky, so a later change to colour mode finds
    // it again.
    EXPECT_EQ(kept["ClrTopLeft"].asUInt(), 4294901760u);
    EXPECT_EQ(port->GetBackgroundType(), vgx::BG_SKY);
    auto *sky = dynamic_cast<vgx::CSkyAtmosphere *>(port->GetSky());
    ASSERT_NE(sky, nullptr);
    // The dusk button sets gamma to 20, which makes 0.2 * 3 + 1 = 1.6 in the workspace view too.
    EXPECT_FLOAT_EQ(sky->GetGamma(), 20 / 100.0f * 3.0f + 1.0f);
}

// Frames of the preview: the sky is not a gradient, and a gradient or a
// single colour shows its colours at the corners.
class BackgroundPictureTest : public BackgroundDlgTest
{
protected:
    QImage frame()
    {
        // The reference-counted pointer holds the image until its pixels have been converted.
        vgx::CRefPtr<vgx::CImage> image(dlg.preview()->createOffscreenBuffer(96, 64));
        EXPECT_NE(image, nullptr);
        return image ? image->ToQImage() : QImage();
    }
    static QColor corner(const QImage &img, int which)
    {
        // The lowest bit selects right and the next one bottom, the same numbering as the
        // viewport's corners. In a 96 by 64 frame, 3 gives the pixel (95, 63).
        const int x = which % 2 ? img.width() - 1 : 0, y = which / 2 ? img.height() - 1 : 0;
        return img.pixelColor(x, y);
    }
    static bool near(QColor a, QColor b)
    {
        // Twelve units per channel are allowed, since a rendered corner pixel need not hit the set
        // colour exactly. Alpha is not compared.
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
               && std::abs(a.blue() - b.blue()) <= 12;
    }
    void SetUp() override
    {
        dlg.show();
        // Frames are taken only once the window is exposed; if that fails, the test body is not
        // run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
};

TEST_F(BackgroundPictureTest, SkyAndColourFramesShowTheirSettings)
{
    dlg.initFromSkyData(parse(R"({"Sky":0,"BackGroundType":0,"ClrTopLeft":4294901760,"ClrTopRight":4278255360,
        "ClrBottomLeft":4278190335,"ClrBottomRight":4294967040})"));
    const QImage gradient = frame();
    const QColor corners[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(corner(gradient, i), corners[i])) << i << " " << corner(gradient, i).name().toStdString();

    child<QComboBox>("m_pcbBckGroundType")->setCurrentIndex(1);
    const QImage single = frame();
    // All four corners must be red now, including the three whose own colours are still stored.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(corner(single, i), Qt::red)) << i;

    child<QRadioButton>("m_radioBtnAtmosphere")->click();
    child<QPushButton>("fastNoonButton")->click();
    // Another picture: more than 2 units apart in a channel somewhere.
    const QImage noon = frame();
    EXPECT_FALSE(testsupport::picturesMatch(noon, gradient, 2, 0));
    EXPECT_FALSE(testsupport::picturesMatch(noon, single, 2, 0));
    // Comparing two skies as well shows that the quick settings change the picture itself and not
    // just the numbers.
    child<QPushButton>("fastDuskButton")->click();
    EXPECT_FALSE(testsupport::picturesMatch(frame(), noon, 2, 0));
}

TEST(BackgroundTypeWidget, StartsOnTheSkyOfTheBlankControls)
{
    BackgroundTypeWidget w;
    // Kind 1 is the sky and 0 the colour. The stacked pages use the same numbers.
    EXPECT_EQ(w.kind(), 1);
    auto *stack = w.findChild<QStackedWidget *>();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentIndex(), 1);
    vgx::CSkyAtmosphere *sky = w.skyRenderer();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(w.preview()->viewer()->ActiveViewport()->GetBackgroundType(), vgx::BG_SKY);
    // With every slider at 0 the scales leave gamma at 1 and cover at 1 - 0 = 1. The ground colour
    // is the exception, as it starts with its default value.
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 0);
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0);
    EXPECT_FLOAT_EQ(sky->GetGamma(), 1);
    EXPECT_FLOAT_EQ(sky->GetCloudCover(), 1);
    EXPECT_FLOAT_EQ(sky->GetSunDirection().y, 0);
    EXPECT_FLOAT_EQ(sky->GetGroundColor().x, 107.0f / 255.0f);
    for (QRadioButton *b : w.findChildren<QRadioButton *>())
        EXPECT_EQ(b->isChecked(), b->text() == QStringLiteral("大气散射"));
}

TEST(BackgroundTypeWidget, QuickSettingsHaveTheirOwnValuesAndResetKeepsThem)
{
    BackgroundTypeWidget w;
    w.findChild<QPushButton *>(QStringLiteral("fastMorningButton"))->click();
    vgx::CSkyAtmosphere *sky = w.skyRenderer();
    // The same button gives other values than in the dialog: here -0.15 for the direction and 70
    // for Mie, there -0.07 and 5. The two sets must not be merged.
    EXPECT_DOUBLE_EQ(w.findChild<QDoubleSpinBox *>(QStringLiteral("sunDirSpinZ"))->value(), -0.15);
    EXPECT_EQ(w.findChild<QSlider *>(QStringLiteral("mieSlider"))->value(), 70);
    EXPECT_FLOAT_EQ(sky->GetKMie(), 0.007f);
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 35);
    // Blue is the lowest byte of the morning cloud colour, 210 of 255.
    EXPECT_FLOAT_EQ(sky->GetCloudColor().z, 210.0f / 255.0f);
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("mieNumLabel"))->text(), QStringLiteral("70"));

    w.findChild<QPushButton *>(QStringLiteral("resetButton"))->click();
    // Reset leaves the sliders alone here, unlike the dialog's button of the same name, which
    // restores its defaults.
    EXPECT_EQ(w.findChild<QSlider *>(QStringLiteral("mieSlider"))->value(), 70);

    // The colour kind keeps the sky renderer: the controls still reach it.
    for (QRadioButton *b : w.findChildren<QRadioButton *>())
        if (b->text() == QStringLiteral("颜色"))
            b->click();
    EXPECT_EQ(w.kind(), 0);
    w.findChild<QPushButton *>(QStringLiteral("fastDuskButton"))->click();
    // The pointer was taken in sky mode and still receives the 45 after the change to colour. The
    // dialog holds such changes back until sky mode returns.
    EXPECT_FLOAT_EQ(sky->GetSunEnergy(), 45);
}

TEST(BackgroundTypeWidget, OnlyTheGradientShowsFourCorners)
{
    BackgroundTypeWidget w;
    // Qt counts a child widget as hidden until it is first shown, so without this call the
    // isHidden() checks could not tell the corners apart.
    w.show();
    auto *combo = w.findChild<QComboBox *>();
    auto *topLeft = w.findChild<QPushButton *>(QStringLiteral("TopLeftColor"));
    // The widget starts on the single colour at index 0, and index 1 is the gradient, the reverse
    // of the dialog's list. Unused corners are hidden here, where the dialog disables them.
    EXPECT_EQ(topLeft->text(), QStringLiteral("Color"));
    for (const char *name : {"TopRightColor", "BottomLeftColor", "BottomRightColor"})
        EXPECT_TRUE(w.findChild<QPushButton *>(QLatin1String(name))->isHidden()) << name;
    combo->setCurrentIndex(1);
    EXPECT_EQ(topLeft->text(), QStringLiteral("TopLeftColor"));
    for (const char *name : {"TopRightColor", "BottomLeftColor", "BottomRightColor"})
        EXPECT_FALSE(w.findChild<QPushButton *>(QLatin1String(name))->isHidden()) << name;
}

} // namespace
