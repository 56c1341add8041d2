// A simulation scheme: its viewports in docks, the stored layout, default
// names, the current viewport, the property dialog's run and the frame of
// a multi-view video.
#include "SchemeFixture.h"
#include <PictureMatch.h>

#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <Sim4DModuleQVTHandle.h>
#include <SimModelViewer.h>
#include <SelectionSet.h>
#include <SimScheme.h>
#include <ViewerPropertySettingDlg.h>
#include <TestPaths.h>
#include <XDockItem.h>
#include <XInsertItem.h>

#include <vgx/CImage.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Handle = Sim4DModule::Sim4DModuleQVTHandle;

// Gives each test a simulation of its own and holds one open scheme at a time. Creating the
// simulation already makes a first viewport row, so a test that adds two rows gets three docks.
class SchemeTest : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        m_sim = simulation();
    }
    void TearDown() override
    {
        // The scheme works on the project's rows, so it goes before the base fixture takes the
        // project down. Left to the member's destructor, it would outlive TearDown().
        m_scheme.reset();
        SchemeFixture::TearDown();
    }

    QVTRecord addViewerRow(const QString &name)
    {
        return Handle::instance()->CreateSimSchemeViewer(m_sim.id64(), name);
    }
    SimScheme *openScheme()
    {
        // The new scheme is built before the assignment destroys the old one. After a second call,
        // the pointer from the first call and the docks, viewers and dock area taken from it are
        // dangling.
        m_scheme = std::make_unique<SimScheme>(m_sim.id64());
        m_scheme->resize(1200, 600);
        m_scheme->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_scheme.get()));
        // Lets the event loop run so that the docks have their final geometry before a test
        // measures them.
        QTest::qWait(50);
        return m_scheme.get();
    }
    // Reads through the record held since SetUp(); the tests count on it to show what saveLayout()
    // has just written.
    QString layoutText() { return m_sim.asString(QStringLiteral("layout")); }
    // The viewers' places in the order of their rows, in scheme
    // coordinates.
    QList<QRect> viewerRects()
    {
        // A row without a viewer is skipped, so an index here matches the row's index only while
        // each row has its viewport open.
        QList<QRect> rects;
        const QVTRecordList rows = table(QStringLiteral("simulate_viewer"))
                                       .createRecordList(QStringLiteral("simulation_id = %1").arg(m_sim.id64()));
        for (const QVTRecord &row : rows) {
            QWidget *w = m_scheme->viewer(row.id64());
            if (w)
                rects << QRect(w->mapTo(m_scheme.get(), QPoint(0, 0)), w->size());
        }
        return rects;
    }
    // All viewports side by side in row order with about equal widths.
    void expectDefaultSplit()
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        const QList<QRect> rects = viewerRects();
        ASSERT_GE(rects.size(), 2);
        for (int i = 1; i < rects.size(); ++i) {
            // QRect::right() is left + width - 1. A first place from 0 with width 400 has right
            // 399, so the next may start at 398 or later: a pixel of overlap is tolerated, a
            // stacked viewport is not.
            EXPECT_GT(rects.at(i).left(), rects.at(i - 1).right() - 2) << i;
            EXPECT_NEAR(rects.at(i).top(), rects.at(0).top(), 2) << i;
            EXPECT_NEAR(rects.at(i).width(), rects.at(0).width(), 12) << i;
        }
    }

    QVTRecord m_sim;
    std::unique_ptr<SimScheme> m_scheme;
};

// Makes a layout that differs from the default split, saves it, and compares the stored text and
// then the reopened geometry with it. The sizes may change on reopening, but the relative places
// may not.
TEST_F(SchemeTest, EmptyLayoutGivesTheDefaultSplitAndASavedOneComesBack)
{
    addViewerRow(QStringLiteral("视口2"));
    addViewerRow(QStringLiteral("视口3"));
    SimScheme *scheme = openScheme();
    ASSERT_EQ(scheme->docks().size(), 3);
    expectDefaultSplit();

    // Stack the last viewport under the first, save, and open again.
    KRVDockArea *area = scheme->dockArea();
    const QString first = QString::number(scheme->docks().firstKey());
    const QString last = QString::number(scheme->docks().lastKey());
    // Puts the last viewport under the first, so their tops differ and the arrangement can't be
    // mistaken for the default row.
    XInsertItem below(last, first, XInsertItem::Bottom);
    area->updateLayout({&below});
    QTest::qWait(50);
    const QList<QRect> arranged = viewerRects();
    scheme->saveLayout();
    QStringList ids;
    for (quint64 id : scheme->docks().keys())
        ids << QString::number(id);
    // The stored text is the dock ids joined by commas, a semicolon, then the docking state in
    // base64. Ids 4, 7 and 9 would give "4,7,9;" followed by the state. Base64 has no semicolon,
    // so section 1 is the whole state.
    ASSERT_TRUE(layoutText().startsWith(ids.join(QLatin1Char(',')) + QLatin1Char(';'))) << layoutText().toStdString();
    const QByteArray state = QByteArray::fromBase64(layoutText().section(QLatin1Char(';'), 1).toLatin1());
    // Has to be compared before the scheme is opened again, since area belongs to the scheme that
    // openScheme() replaces.
    EXPECT_EQ(state, area->saveState());

    openScheme();
    QTest::qWait(50);
    const QList<QRect> restored = viewerRects();
    ASSERT_EQ(restored.size(), arranged.size());
    // The same arrangement: every viewport stands left of, above or level
    // with the others as saved.
    const auto order = [](int a, int b) { return std::abs(a - b) <= 2 ? 0 : (a < b ? -1 : 1); };
    // Compares the sign of each pair's offset, not the pixels. Lefts of 0 and 400 give -1, and 400
    // and 401 give 0, so a place may grow or shrink as long as its neighbours stay on the same
    // side.
    for (int i = 0; i < restored.size(); ++i)
        for (int j = i + 1; j < restored.size(); ++j) {
            EXPECT_EQ(order(restored.at(i).left(), restored.at(j).left()),
                      order(arranged.at(i).left(), arranged.at(j).left())) << i << " " << j;
            EXPECT_EQ(order(restored.at(i).top(), restored.at(j).top()),
                      order(arranged.at(i).top(), arranged.at(j).top())) << i << " " << j;
        }
    // The insert left a viewport a place narrower than the viewport itself
    // and one lower than its minimum; opened again, each has a fair share
    // and its whole minimum, inside its own place.
    for (int i = 0; i < restored.size(); ++i) {
        // openScheme() sizes the window to 1200 by 600, so the lower bounds are 400 and 200
        // pixels.
        EXPECT_GE(restored.at(i).width(), 1200 / 3) << i;
        EXPECT_GE(restored.at(i).height(), 600 / 3) << i;
        for (int j = i + 1; j < restored.size(); ++j)
            EXPECT_FALSE(restored.at(i).intersects(restored.at(j))) << i << " " << j;
    }
}

TEST_F(SchemeTest, ADifferentIdSetOrADamagedStateGivesTheDefaultSplit)
{
    addViewerRow(QStringLiteral("视口2"));
    SimScheme *scheme = openScheme();
    KRVDockArea *area = scheme->dockArea();
    // The saved arrangement is stacked on purpose: if it were restored by mistake below, the tops
    // would differ and expectDefaultSplit() would fail.
    XInsertItem below(QString::number(scheme->docks().lastKey()), QString::number(scheme->docks().firstKey()),
                      XInsertItem::Bottom);
    area->updateLayout({&below});
    scheme->saveLayout();
    const QString saved = layoutText();

    // A viewport added outside the saved layout.
    addViewerRow(QStringLiteral("视口3"));
    openScheme();
    // The saved text lists two ids while the simulation now has three viewports, so the stored
    // state must not be applied.
    expectDefaultSplit();

    // The same ids with a state the docking layer cannot read.
    const QString ids = saved.section(QLatin1Char(';'), 0, 0);
    // Four ways to spoil the text: valid base64 that is no docking state, characters outside
    // base64, ids with no semicolon or state, and a good state behind an empty id list.
    const QList<QString> damaged = {ids + QStringLiteral(";AAAA"), ids + QStringLiteral(";!!!"), ids,
                                    QStringLiteral(";") + saved.section(QLatin1Char(';'), 1)};
    // Takes the last dock's row away so that the saved id list fits the viewports again. Otherwise
    // the differing ids alone would give the default split and the damaged states would go
    // untested.
    table(QStringLiteral("simulate_viewer")).remove(viewerRow(m_scheme->docks().lastKey()));
    for (const QString &text : damaged) {
        // The text is written before the scheme is opened because the layout is read on opening.
        m_sim.setAsString(QStringLiteral("layout"), text);
        openScheme();
        expectDefaultSplit();
    }
}

TEST_F(SchemeTest, WithoutViewportsTheLayoutIsTheEmptyListAndNotRestored)
{
    const QVTRecordList rows =
        table(QStringLiteral("simulate_viewer")).createRecordList(QStringLiteral("simulation_id = %1").arg(m_sim.id64()));
    // Removes the viewport that came with the simulation, so the scheme opens with no docks at
    // all.
    for (const QVTRecord &row : rows)
        Handle::instance()->DeleteSimViewer(row.id64());
    SimScheme *scheme = openScheme();
    EXPECT_TRUE(scheme->docks().isEmpty());
    scheme->saveLayout();
    // Joining no ids gives an empty string, so the text begins with the separator itself.
    EXPECT_TRUE(layoutText().startsWith(QLatin1Char(';')));
    // The second opening meets that stored text and must cope with it. The local pointer is
    // dangling from here on, hence m_scheme in the check.
    openScheme();
    EXPECT_TRUE(m_scheme->docks().isEmpty());
}

TEST_F(SchemeTest, DefaultNamesCountPastTheLargestNumber)
{
    // The next name is the prefix plus the largest number in use plus one. With 视口1 and 视口3 it is
    // 视口4, so the gap at 2 stays open, and 视口x has no number and is passed over. The last two
    // cases hold characters with a meaning in SQL: if the percent sign worked as a wildcard, xy9
    // would count as well, but the answer has to be x%2.
    const struct { QStringList names; QString prefix; QString expected; } cases[] = {
        {{}, QStringLiteral("视口"), QStringLiteral("视口1")},
        {{QStringLiteral("视口1"), QStringLiteral("视口3")}, QStringLiteral("视口"), QStringLiteral("视口4")},
        {{QStringLiteral("视口1"), QStringLiteral("视口2"), QStringLiteral("视口x")}, QStringLiteral("视口"),
         QStringLiteral("视口3")},
        {{QStringLiteral("N_1"), QStringLiteral("N_7")}, QStringLiteral("N_"), QStringLiteral("N_8")},
        {{QStringLiteral("a'b1"), QStringLiteral("a'b5")}, QStringLiteral("a'b"), QStringLiteral("a'b6")},
        {{QStringLiteral("x%1"), QStringLiteral("xy9")}, QStringLiteral("x%"), QStringLiteral("x%2")},
    };
    for (const auto &c : cases) {
        QVTTable viewers = table(QStringLiteral("simulate_viewer"));
        // Clears the rows of the case before, and at first the simulation's own viewport, so that
        // the names in use are exactly those of the case.
        for (const QVTRecord &row : viewers.createRecordList(QStringLiteral("simulation_id = %1").arg(m_sim.id64())))
            viewers.remove(row);
        for (const QString &name : c.names)
            addViewerRow(name);
        // Built after the rows are in place and not shown, because the name depends on the rows
        // and not on the window.
        SimScheme scheme(m_sim.id64());
        EXPECT_EQ(scheme.nextViewerName(c.prefix), c.expected) << c.names.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(SchemeTest, ACopyIsNamedAfterItsSourceAndBecomesCurrent)
{
    SimScheme *scheme = openScheme();
    const quint64 main = scheme->docks().firstKey();
    QVTRecord source = viewerRow(main);
    source.setAsString(QStringLiteral("name"), QStringLiteral("N"));
    addViewerRow(QStringLiteral("N_1"));
    addViewerRow(QStringLiteral("N_7"));
    // The two rows were added to the table directly, so the open scheme has to read them in before
    // the copy is made.
    scheme->reload();
    QSignalSpy focus(scheme, &SimScheme::sigViewerFocusChanged);
    const quint64 copy = scheme->slotCopyViewer(main);
    ASSERT_NE(copy, 0u);
    // The source is called N, so the copy's prefix is N_. The largest number in use is 7, which
    // makes it N_8 and not N_2.
    EXPECT_EQ(viewerRow(copy).asString(QStringLiteral("name")), QStringLiteral("N_8"));
    EXPECT_EQ(scheme->currentViewerId(), copy);
    ASSERT_FALSE(focus.isEmpty());
    // Looks at the last signal, because the copy may move the focus more than once on the way.
    EXPECT_EQ(focus.last().at(0).toULongLong(), copy);
    EXPECT_EQ(scheme->viewerActions().value(copy)->text(), QStringLiteral("N_8")) << "a new entry shows the bare name";
    // An id without a viewport gives 0 in place of a new id.
    EXPECT_EQ(scheme->slotCopyViewer(987654321), 0u);
}

TEST_F(SchemeTest, OnlyTheCurrentViewportIsMarkedAndADeletedOneIsGone)
{
    addViewerRow(QStringLiteral("视口2"));
    SimScheme *scheme = openScheme();
    const quint64 a = scheme->docks().firstKey(), b = scheme->docks().lastKey();
    // The slot takes the clicked widget, not an id, and the scheme finds the viewport from it.
    scheme->slotClicked(scheme->docks().value(b)->widget());
    EXPECT_EQ(scheme->currentViewerId(), b);
    EXPECT_TRUE(scheme->docks().value(b)->title().endsWith(QStringLiteral("(当前视口)")));
    EXPECT_FALSE(scheme->docks().value(a)->title().contains(QStringLiteral("(当前视口)")));
    EXPECT_EQ(scheme->currentViewer(), scheme->docks().value(b)->widget());

    // Reloading writes the titles anew without the mark for the current viewport, even for b,
    // which was just clicked.
    scheme->reload();
    EXPECT_FALSE(scheme->docks().value(b)->title().contains(QStringLiteral("(当前视口)")));

    // Delete through the viewport's own menu action.
    auto *viewerB = qobject_cast<SimModelViewer *>(scheme->docks().value(b)->widget());
    // In Qt, setting an invalid QVariant removes a dynamic property of that name.
    viewerB->setProperty("ViewPoint", QVariant());
    QAction *remove = viewerB->actions().at(1);
    // The action is picked by its position in the menu, so its text is checked first. If the order
    // of the actions changes, the test stops here and doesn't trigger another one.
    ASSERT_EQ(remove->text(), QStringLiteral("删除视口"));
    remove->trigger();
    EXPECT_FALSE(scheme->docks().contains(b));
    EXPECT_TRUE(viewerRow(b).isNull());
    // b was the current viewport, so its deletion leaves none. Commands meant for the current
    // viewport, such as the turn below, must then do nothing.
    EXPECT_EQ(scheme->currentViewer(), nullptr);
    scheme->slotChangeViewPoint(vgx::VP_TOP, 3); // nothing to turn
    QTest::qWait(20);                            // the deleted widgets go
    EXPECT_EQ(scheme->docks().size(), 1);
}

// Plants three nodes in the viewer's own map, keyed by floor and then element id, and runs the
// menu actions on them without loading a model.
TEST_F(SchemeTest, HideAndUnhideWorkOnTheViewportsOwnNodes)
{
    SimScheme *scheme = openScheme();
    const quint64 id = scheme->docks().firstKey();
    auto *viewer = scheme->viewer(id);
    vgx::CRefPtr<EdoNode> n1(new EdoNode), n2(new EdoNode), n3(new EdoNode);
    n1->Tag().SetObjID(1);
    n2->Tag().SetObjID(2);
    n3->Tag().SetObjID(3);
    viewer->getAllEdoNode()[5][1] = n1.get();
    viewer->getAllEdoNode()[5][2] = n2.get();
    viewer->getAllEdoNode()[6][3] = n3.get();
    viewer->getSelectionSet()->AddNode(n1.get());
    // The hide action never touched this node. That the unhide action shows it again proves that
    // it goes over the viewer's nodes and not over a list of what it hid itself.
    n3->setHide(true); // hidden some other way
    viewer->actions().at(2)->trigger(); // 隐藏图元
    EXPECT_TRUE(n1->isHide());
    EXPECT_FALSE(n2->isHide());
    EXPECT_EQ(viewer->getSelectionSet()->Count(), 0);
    viewer->actions().at(3)->trigger(); // 取消隐藏
    EXPECT_FALSE(n1->isHide());
    EXPECT_FALSE(n3->isHide());
    // The viewer lives until TearDown(), while the references that hold the nodes end with this
    // function. Emptying the map keeps the viewer from reaching nodes that are gone.
    viewer->getAllEdoNode().clear();
}

// Gives each viewport a plain colour of its own, so that any pixel of the composed frame tells
// which viewport was drawn there.
TEST_F(SchemeTest, TheFrameHoldsEachDrawnViewportWhereItsDockShowsIt)
{
    addViewerRow(QStringLiteral("视口2"));
    addViewerRow(QStringLiteral("视口3"));
    addViewerRow(QStringLiteral("视口4"));
    SimScheme *scheme = openScheme();
    const QList<quint64> ids = scheme->docks().keys();
    ASSERT_EQ(ids.size(), 4);
    const QVector<QRgb> colours = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(40, 60, 230), qRgb(240, 200, 20)};
    QHash<SimModelViewer *, QRgb> colourOf;
    for (int i = 0; i < ids.size(); ++i)
        colourOf.insert(scheme->viewer(ids.at(i)), colours.at(i));
    // The lambda refers to colourOf, a local of this test, so no frame may be composed through it
    // after the test's body has ended.
    scheme->setFrameSource([&](SimModelViewer *viewer, int w, int h) {
        auto *image = new vgx::CImage(w, h);
        const QRgb c = colourOf.value(viewer);
        // The image holds three bytes a pixel in the order red, green, blue, with no padding
        // between rows. At a width of 10, the pixel at x 2, y 1 is p = 12 and takes bytes 36 to
        // 38.
        for (int p = 0; p < w * h; ++p) {
            image->Data()[p * 3] = uchar(qRed(c));
            image->Data()[p * 3 + 1] = uchar(qGreen(c));
            image->Data()[p * 3 + 2] = uchar(qBlue(c));
        }
        return image;
    });

    // One closed, one floating.
    scheme->docks().value(ids.at(1))->setVisible(false);
    // The second viewport is closed and the third floats, which leaves the first and fourth to
    // appear in the frame.
    scheme->docks().value(ids.at(2))->dockItem()->setFloating();
    QTest::qWait(100);

    const QPoint origin = scheme->mapToGlobal(QPoint(0, 0));
    QImage frame(scheme->size(), QImage::Format_RGB888);
    // Black is none of the four colours, so a place where nothing was drawn can't pass for a
    // viewport.
    frame.fill(Qt::black);
    // The origin is the scheme's top left corner on the screen and both scales are 1, so a frame
    // pixel is a screen position minus the origin. With the origin at (100, 50), a viewer at (130,
    // 80) starts at (30, 30).
    scheme->composeFrame(double(ms(3, 1)), &frame, &origin, 1.0, 1.0);
    frame.save(testsupport::artifactPath(QStringLiteral("sim4d-scheme-frame.png")));

    auto centreOf = [&](quint64 id) {
        QWidget *w = scheme->viewer(id);
        return QRect(w->mapToGlobal(QPoint(0, 0)) - origin, w->size()).center();
    };
    for (int i : {0, 3}) {
        const QPoint c = centreOf(ids.at(i));
        // The viewer's colour, each channel within 2 units.
        EXPECT_TRUE(testsupport::colourNear(QColor(frame.pixel(c)), QColor(colours.at(i)), 2))
            << i << " at " << c.x() << "," << c.y();
    }
    // Samples every 97th pixel. At a width of 1200, p = 1261 is x 61, y 1. Since 97 and 1200 share
    // no factor, the sampled columns shift from row to row and don't form fixed stripes.
    for (int p = 0; p < frame.width() * frame.height(); p += 97) {
        const QRgb px = frame.pixel(p % frame.width(), p / frame.width());
        // ASSERT ends the test at the first wrong pixel, where EXPECT could report thousands.
        ASSERT_NE(px, colours.at(1) | 0xff000000u) << "closed viewport drawn";
        ASSERT_NE(px, colours.at(2) | 0xff000000u) << "floating viewport drawn";
    }
}

TEST_F(SchemeTest, PropertiesAcceptedRetitleTheDockAndCancelTakesEditsBack)
{
    SimScheme *scheme = openScheme();
    const quint64 id = scheme->docks().firstKey();
    QVTRecord row = viewerRow(id);
    const QString name = row.asString(QStringLiteral("name"));
    const int dateType = row.asInteger(QStringLiteral("date_type"));

    {
        // The answers are queued before the slot is called, because the slot runs a modal dialog
        // and returns once that is closed.
        ModalAnswers answers;
        answers.push([](QWidget *w) {
            auto *dialog = qobject_cast<Sim4DModule::ViewerPropertySettingDlg *>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>(QStringLiteral("m_pEditName"))->setText(QStringLiteral("改了"));
            dialog->findChild<QRadioButton *>(QStringLiteral("m_btnActualTime"))->click();
            dialog->reject();
        });
        scheme->slotViewerPropertySetting(id);
    }
    // The edits were made in the dialog's widgets before it was rejected, so both fields must read
    // as they did before it opened.
    EXPECT_EQ(viewerRow(id).asString(QStringLiteral("name")), name);
    EXPECT_EQ(viewerRow(id).asInteger(QStringLiteral("date_type")), dateType);

    {
        ModalAnswers answers;
        answers.push([](QWidget *w) {
            auto *dialog = qobject_cast<Sim4DModule::ViewerPropertySettingDlg *>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>(QStringLiteral("m_pEditName"))->setText(QStringLiteral("东立面"));
            dialog->findChild<QRadioButton *>(QStringLiteral("m_btnPlanVsActualTime"))->click();
            dialog->accept();
        });
        scheme->slotViewerPropertySetting(id);
    }
    EXPECT_EQ(viewerRow(id).asString(QStringLiteral("name")), QStringLiteral("东立面"));
    EXPECT_EQ(viewerRow(id).asInteger(QStringLiteral("date_type")), 3);
    // The dock's title carries the date type and the mark for the current viewport, while the menu
    // entry below carries the date type without the mark.
    EXPECT_EQ(scheme->docks().value(id)->title(), QStringLiteral("东立面-[计划时间和实际时间对比](当前视口)"));
    EXPECT_EQ(scheme->viewerActions().value(id)->text(), QStringLiteral("东立面-[计划时间和实际时间对比]"));

    // After a synchronisation the entries show the bare names again.
    scheme->refreshAfterSync();
    // A refresh must reuse the dock's one action; adding another would show the viewport twice in
    // the menu.
    ASSERT_EQ(scheme->docks().value(id)->actions().size(), 1);
    EXPECT_EQ(scheme->viewerActions().value(id)->text(), QStringLiteral("东立面"));
    EXPECT_TRUE(scheme->viewerActions().value(id)->isChecked());
}

TEST_F(SchemeTest, ANewViewportAsksForANameUntilOneIsGiven)
{
    SimScheme *scheme = openScheme();
    QStringList offered;
    ModalAnswers answers;
    // Three dialogs come up in turn: the name input, the message about an empty name, and the
    // input again. The queue has to hold its answers in that order.
    answers.push([&](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(input, nullptr);
        offered << input->textValue();
        input->grab().save(testsupport::artifactPath(QStringLiteral("sim4d-viewer-name.png")));
        // Three blanks count as an empty name, so the name is trimmed before it is checked.
        input->setTextValue(QStringLiteral("   "));
        input->accept();
    });
    answers.push([](QWidget *w) { qobject_cast<QMessageBox *>(w)->accept(); });
    answers.push([&](QWidget *w) {
        auto *input = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(input, nullptr);
        offered << input->textValue();
        input->setTextValue(QStringLiteral(" 北侧 "));
        input->accept();
    });
    const quint64 id = scheme->slotNewerSimulationViewer();
    ASSERT_NE(id, 0u);
    // The same default is offered twice, because the refused attempt made no row that would raise
    // the number.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("视口1"), QStringLiteral("视口1")}));
    EXPECT_TRUE(answers.texts.contains(QStringLiteral("名称不能为空")));
    // Stored without the blanks typed around it.
    EXPECT_EQ(viewerRow(id).asString(QStringLiteral("name")), QStringLiteral("北侧"));
    EXPECT_EQ(scheme->currentViewerId(), id);
    EXPECT_TRUE(scheme->docks().contains(id));

    // Cancelling the input ends the loop at once and returns 0, with no message to answer.
    answers.push([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(scheme->slotNewerSimulationViewer(), 0u);
}

TEST_F(SchemeTest, ThreeViewportsInTheirStoredLayoutPicture)
{
    addViewerRow(QStringLiteral("视口2"));
    addViewerRow(QStringLiteral("视口3"));
    SimScheme *scheme = openScheme();
    XInsertItem below(QString::number(scheme->docks().lastKey()), QString::number(scheme->docks().firstKey()),
                      XInsertItem::Bottom);
    scheme->dockArea()->updateLayout({&below});
    scheme->saveLayout();
    // Opened again so that the picture shows the layout as restored from the text, not as the
    // insert left it.
    openScheme();
    QTest::qWait(100);
    // The check covers the saving of the file; the picture itself is compared with nothing.
    EXPECT_TRUE(m_scheme->grab().save(testsupport::artifactPath(QStringLiteral("sim4d-scheme-three.png"))));
}

} // namespace
