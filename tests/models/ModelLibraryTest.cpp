/*
 * Exercises the model library dialog against the project that ModelsFixture provides. Appending a
 * file copies it with its textures and a pack into the model's folder and adds a row to
 * max3d_file; picking a row emits sigAddModel; changing the current row loads a preview animated
 * by AnimationDriver. Dialogs that would block are dealt with beforehand: TestLibraryDlg returns a
 * preset path, and answerNextBox() clicks OK from a timer. The driver is one shared instance, so
 * the preview test pauses it and ticks by hand.
 */
#include "ModelLibraryDlg.h"

#include "AnimationDriver.h"
#include "AnimationTextWriter.h"
#include "Chunk3ds.h"
#include "ModelsFixture.h"
#include "SimModelViewer.h"

#include <ContextMenuTableView.h>
#include <MirelProject.h>
#include <ProcessRunner.h>
#include <QVTTable.h>
#include <ZipFile.h>

#include <vgx/CVisualNode.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

// Replaces the file choice with a preset path so that slotAppend() runs without a file dialog; an
// empty path plays the cancelled choice.
class TestLibraryDlg : public ModelLibraryDlg
{
public:
    using ModelLibraryDlg::ModelLibraryDlg;
    QString chosen;

protected:
    QString chooseModelFile() override { return chosen; }
};

// Presses OK on the next message box and keeps its text.
void answerNextBox(QString &text)
{
    // Must be armed before the call that opens the box, because that call does not return until
    // the box is answered. The timer has no parent and deletes itself after the click.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // text is captured by reference, so the caller's string has to outlive the box.
    QObject::connect(timer, &QTimer::timeout, [timer, &text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        // deleteLater(), not delete, since this runs inside the timer's own signal.
        timer->deleteLater();
        // Read before the click, as the box may be gone afterwards.
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

QStringList archiveEntries(const QString &archive)
{
    QByteArray out;
    ProcessRunner::run(ZipFile::program(), {QStringLiteral("l"), QStringLiteral("-ba"), archive}, QString(), &out);
    QStringList names;
    // The last blank-separated word of a line is taken as the entry's name, so this suits names
    // without blanks, like those compared here. Sorting makes the order inside the archive
    // irrelevant.
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed().split(' ').last());
    names.sort();
    return names;
}

// Depth-first search for the first visual node. A null node fails both casts and gives null, as
// does a group without visuals.
vgx::CVisualNode *firstVisual(vgx::CSceneNode *node)
{
    if (auto *v = dynamic_cast<vgx::CVisualNode *>(node))
        return v;
    if (auto *g = dynamic_cast<vgx::CGroupNode *>(node))
        for (int i = 0; i < g->TraversalChildCount(); ++i)
            if (vgx::CVisualNode *v = firstVisual(g->TraversalChild(i)))
                return v;
    return nullptr;
}

class ModelLibraryTest : public ModelsFixture
{};

TEST_F(ModelLibraryTest, AppendCopiesTheModelItsTexturesAndAPackAndAddsARow)
{
    TempDir source;
    // Three of the five texture names can be resolved beside the model once folders and case are
    // disregarded: wood.jpg, evil.png and Brick.PNG. The name ".." and missing.tga must produce no
    // file, and must not make the append fail.
    const QByteArray model = file3ds({material3ds("W", Qt::white, "wood.jpg"), material3ds("E", Qt::red, "..\\..\\evil.png"),
                                      material3ds("B", Qt::gray, "maps/Brick.PNG"), material3ds("N", Qt::gray, ".."),
                                      material3ds("M", Qt::gray, "missing.tga"), box3ds("Box", "W", 0, 0, 0, 1, 1, 1)});
    const QString path = source.write(QStringLiteral("lib/塔吊 A.3ds"), model);
    source.write(QStringLiteral("lib/wood.jpg"), "wood");
    source.write(QStringLiteral("lib/brick.png"), "brick");
    source.write(QStringLiteral("lib/evil.png"), "inside");
    // Same name but other contents, one folder above the model: the text read back tells which of
    // the two was copied.
    source.write(QStringLiteral("evil.png"), "outside");

    TestLibraryDlg dlg;
    dlg.chosen = path;
    dlg.slotAppend();
    QVTTable files = project()->table(QStringLiteral("max3d_file"));
    ASSERT_EQ(files.recordCount(), 1);
    const QVTRecord row = files.records(0);
    const quint64 id = row.id64();
    EXPECT_NE(id, 0u);
    EXPECT_EQ(row.asUInt64(QStringLiteral("unique_id")), id);
    EXPECT_EQ(row.asString(QStringLiteral("name")), QStringLiteral("塔吊 A"));
    EXPECT_EQ(row.asString(QStringLiteral("file_name")), QStringLiteral("塔吊 A.3ds"));
    EXPECT_EQ(row.asInteger(QStringLiteral("order_no")), 1);

    const QString folder = modelFolder(id);
    const QString u = QString::number(id);
    EXPECT_EQ(readFile(folder + u + QStringLiteral(".3ds")), model);
    EXPECT_EQ(readFile(folder + QStringLiteral("wood.jpg")), "wood");
    EXPECT_EQ(readFile(folder + QStringLiteral("Brick.PNG")), "brick") << "found whatever its case, named as the model names it";
    EXPECT_EQ(readFile(folder + QStringLiteral("evil.png")), "inside") << "only the name's file part counts";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("../evil.png")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("../../evil.png")));
    // Five files: the model, three textures and the pack.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 5) << QDir(folder).entryList(QDir::Files).join(',').toStdString();
    // The pack holds the other four files but not itself. Both lists are sorted before comparing.
    QStringList packed{QStringLiteral("Brick.PNG"), u + QStringLiteral(".3ds"), QStringLiteral("evil.png"),
                       QStringLiteral("wood.jpg")};
    packed.sort();
    EXPECT_EQ(archiveEntries(folder + u + QStringLiteral(".7z")), packed);

    // The next row comes after the largest order number, whatever the order.
    QVTRecord first = files.records(0);
    // Records write through to the table, so the next append sees 10 as the largest number and
    // gives 11, then 12; counting rows would have given 2 and 3.
    first.setAsInteger(QStringLiteral("order_no"), 10);
    // Appending one path twice is allowed and makes two models with ids of their own.
    ASSERT_TRUE(dlg.appendModelFile(path));
    ASSERT_TRUE(dlg.appendModelFile(path));
    ASSERT_EQ(files.recordCount(), 3);
    EXPECT_EQ(files.records(1).asInteger(QStringLiteral("order_no")), 11);
    EXPECT_EQ(files.records(2).asInteger(QStringLiteral("order_no")), 12);
    EXPECT_NE(files.records(1).id64(), files.records(2).id64());
}

TEST_F(ModelLibraryTest, FailedCopyAddsNoRowAndCancelledChoiceDoesNothing)
{
    TestLibraryDlg dlg;
    // An empty choice must end quietly: no answer is armed yet, so a message box here would block
    // the test.
    dlg.chosen.clear();
    dlg.slotAppend();
    QString text;
    answerNextBox(text);
    EXPECT_FALSE(dlg.appendModelFile(m_dir.path() + QStringLiteral("/absent.3ds")));
    EXPECT_EQ(text, QStringLiteral("文件复制失败!"));
    EXPECT_EQ(project()->table(QStringLiteral("max3d_file")).recordCount(), 0);
}

TEST_F(ModelLibraryTest, PickingAModelAndTheKeysOfTheWindow)
{
    const quint64 id = addLibraryModel(QStringLiteral("吊车"), {});
    ModelLibraryDlg dlg;
    dlg.show();
    QSignalSpy picks(&dlg, &ModelLibraryDlg::sigAddModel);
    QSignalSpy rejected(&dlg, &QDialog::rejected);

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Esc neither rejects nor closes";
    EXPECT_EQ(rejected.count(), 0);

    // An empty record clears the current row.
    dlg.modelList()->setCurrentRecord(QVTRecord());
    dlg.slotAddModel();
    EXPECT_EQ(picks.count(), 0) << "no current row: nothing";
    EXPECT_TRUE(dlg.isVisible());

    const QVTRecord row = project()->table(QStringLiteral("max3d_file")).findByID64(id);
    dlg.modelList()->setCurrentRecord(row);
    ASSERT_EQ(dlg.currentModelRecord(), row);
    // The two ways of picking differ in the signal's last argument: true from the rotate button,
    // false from slotAddModel().
    QTest::mouseClick(dlg.form().m_btnAddModelRotate, Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].value<quint64>(), id);
    EXPECT_EQ(picks[0][1].value<quint64>(), id);
    EXPECT_EQ(picks[0][2].toString(), QStringLiteral("吊车"));
    EXPECT_TRUE(picks[0][3].toBool());
    EXPECT_FALSE(dlg.isVisible()) << "the dialog hides for the placement";

    // A pick hides the dialog, so it is shown again before the next step.
    dlg.show();
    dlg.slotAddModel();
    ASSERT_EQ(picks.count(), 2);
    EXPECT_FALSE(picks[1][3].toBool());

    dlg.show();
    QTest::mouseClick(dlg.form().m_btnClose, Qt::LeftButton);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_TRUE(dlg.isVisible()) << "close button only reports";
    // The button emitted rejected once without closing; closing the window reports a second time.
    dlg.close();
    EXPECT_EQ(rejected.count(), 2);
    EXPECT_FALSE(AnimationDriver::instance()->isPlaying());
}

TEST_F(ModelLibraryTest, PreviewPlaysTheModelsKeyFramesOnTheDriversClock)
{
    animtext::Action slide;
    // Element 0 slides 100 units along x within one second, which makes the expected places below
    // easy to derive.
    slide.start = 0;
    slide.end = 1; // seconds: the library passes the driver's position / 1000
    slide.elements = {0};
    slide.to[AnimationKeyFrame::P1] = 100;
    const quint64 id = addLibraryModel(QStringLiteral("升降机"), {slide});

    ModelLibraryDlg dlg;
    AnimationDriver *driver = AnimationDriver::instance();
    const QVTRecord row = project()->table(QStringLiteral("max3d_file")).findByID64(id);
    dlg.modelList()->setCurrentRecord(row);
    dlg.slotCurrentChanged();
    vgx::CRefGroupNode *preview = dlg.previewNode();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsVisible());
    // The preview is the viewer's own node for this model, not a separate copy.
    EXPECT_EQ(preview, dlg.modelViewer()->modelFileGroupNode(id)) << "kept by id";
    EXPECT_TRUE(driver->isPlaying());
    EXPECT_FALSE(driver->isStopped());
    driver->pause(); // tick by hand

    vgx::CVisualNode *box = firstVisual(preview);
    ASSERT_NE(box, nullptr);
    // Reads the box's world matrix afresh on each call, so it follows the ticks.
    const auto x = [box] { return box->GetWorldMatrix().TransformPoint({0, 0, 0}).x; };
    EXPECT_NEAR(x(), 0, 1e-4);
    struct Tick
    {
        int position;
        float x;
    };
    // A tick advances the position by 60, and 60 / 1000 s of a 100 unit slide is 6 units.
    for (const Tick &t : {Tick{60, 6}, Tick{120, 12}, Tick{180, 18}}) {
        driver->tick();
        EXPECT_EQ(driver->position(), t.position);
        EXPECT_NEAR(x(), t.x, 1e-3) << t.position;
    }

    // A change to no valid row keeps the previous preview shown and
    // restarts the clock.
    dlg.modelList()->setCurrentRecord(QVTRecord());
    dlg.slotCurrentChanged();
    EXPECT_EQ(dlg.previewNode(), preview);
    EXPECT_TRUE(preview->IsVisible());
    EXPECT_EQ(driver->position(), 0);
    // Paused again because the shared driver would otherwise run on after this test.
    driver->pause();
}

} // namespace
