/*
 * Checks the right-click menu that the select command offers on a logo: move, resize and delete.
 * The tests keep two states apart, the overlay that the picture entity shows and the values stored
 * in the action. A move or a size preview changes the overlay at once, and only a left press or OK
 * stores the result; the right button, Esc or Cancel shows the stored values again.
 */
#include "ViewTestSupport.h"

#include <AdjustLogoSizeDlg.h>
#include <AniSelectCommand.h>

#include <AniActionLogo.h>
#include <Animations.h>
#include <Global.h>
#include <MessageBoxes.h>
#include <NumericLineEdits.h>
#include <PictureEntity.h>

#include <vgx/CCommandManager.h>
#include <vgx/CViewport.h>

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString base64Png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// A logo over a view 666 pixels high, where stored sizes and view pixels
// agree.
class LogoCommandTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The delete question is then answered without a user; a real message box would block the
        // test.
        setMessageBoxesUnattended(true);
        ASSERT_TRUE(project.isValid());
        Singleton<Global>::instance()->projectAppDir = project.path() + QLatin1Char('/');
        // resize() takes device-independent units while the viewport counts device pixels, hence
        // the division. The assertion below stops at ratios where cutting to whole numbers misses
        // 666.
        const qreal r = view->devicePixelRatioF();
        view->resize(int(500 / r), int(666 / r));
        QTest::qWait(50);
        ASSERT_EQ(viewport()->Height(), 666);
        Animations::instance()->setViewer(view->sceneViewer());
        doc->setViewHeight(666);
        logo = addLogo(32);
    }
    void TearDown() override
    {
        doc->clear();
        // Undoes what SetUp() set on the shared Animations object before the base class takes the
        // view down.
        Animations::instance()->setViewer(nullptr);
        doc->setViewHeight(0);
        ViewTest::TearDown();
    }
    vgx::CViewport *viewport() { return view->sceneViewer()->ActiveViewport(); }
    // Kind 32 is the logo that has the menu, 31 a picture that has none.
    AniActionLogo *addLogo(int kind)
    {
        auto *l = new AniActionLogo(0, 5000);
        l->setAniType(kind);
        l->setContent(base64Png());
        doc->addAction(l, true);
        return l;
    }
    AniSelectCommand *command()
    {
        return dynamic_cast<AniSelectCommand *>(view->commandManager()->GetActiveCommand());
    }
    // Widget point inside the logo's overlay (default place: top left).
    QPoint onLogo()
    {
        const qreal r = view->devicePixelRatioF();
        // Positions are fractions of the view with y measured up from the bottom edge, while
        // widget points count down from the top. The default x of 0.013 at a width of 500 gives 6
        // + 20 = 26 device pixels, and 10 pixels above the lower edge is inside the logo's height
        // of 28.
        const vgx::CVec2f pos = logo->position();
        const int x = int(pos.x * viewport()->Width()) + 20;
        const int bottom = viewport()->Height() - int(pos.y * viewport()->Height());
        return QPoint(int(x / r), int((bottom - 10) / r));
    }
    // Right click at the point; the menu that opens picks the entry.
    QString rightClickAndChoose(QPoint at, const QString &entry)
    {
        QString seen;
        // Armed before the click, because an open menu can hold click() in its own event loop
        // until it closes. The lambda refers to locals of this call, so the 150 ms wait below must
        // stay longer than the 100 ms here.
        QTimer::singleShot(100, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                seen += a->text() + QLatin1Char('|');
            for (QAction *a : menu->actions())
                if (a->text() == entry)
                    menu->setActiveAction(a);
            // With an empty entry, Escape closes the menu without a choice and the caller just
            // gets the texts.
            QTest::keyClick(menu, entry.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        click(at, Qt::NoModifier, Qt::RightButton);
        QTest::qWait(150); // the timer has run, whether a menu opened or not
        return seen;
    }
    QSize overlaySize()
    {
        // The size on the screen, which differs from logo->size() during a preview.
        vgx::CVec2f pos;
        int w = 0, h = 0;
        logo->pictureEntity()->GetData(pos, w, h);
        return {w, h};
    }
    QTemporaryDir project;
    AniActionLogo *logo = nullptr;
};

} // namespace

TEST_F(LogoCommandTest, MenuOffersMoveResizeDelete)
{
    ASSERT_NE(logo->pictureEntity(), nullptr);
    EXPECT_EQ(rightClickAndChoose(onLogo(), QString()), QStringLiteral("调整位置|调整大小|删除|"));
    // Away from the logo, no logo menu.
    EXPECT_EQ(rightClickAndChoose(QPoint(250, 300), QString()), QString());
}

TEST_F(LogoCommandTest, LogoMovesWithTheMouseAndALeftPressKeepsIt)
{
    rightClickAndChoose(onLogo(), QStringLiteral("调整位置"));
    ASSERT_TRUE(command()->isMovingLogo());
    const int steps = doc->undoStepCount();
    const QPoint centre(view->width() / 2, view->height() / 2);
    moveTo(centre);
    // The logo follows the pointer with no button held. The tolerance of 0.01 is about 5 pixels of
    // the 500 pixel width.
    EXPECT_NEAR(logo->pictureEntity()->getPos().x, 0.5f, 0.01f);
    EXPECT_NEAR(logo->pictureEntity()->getPos().y, 0.5f, 0.01f);
    EXPECT_NEAR(logo->position().x, 0.013f, 1e-4f); // not stored yet
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(command()->isMovingLogo());
    EXPECT_NEAR(logo->position().x, 0.5f, 0.01f);
    EXPECT_NEAR(logo->position().y, 0.5f, 0.01f);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // The press that drops the logo must not act as a pick in the scene as well.
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(LogoCommandTest, RightPressOrEscPutsTheLogoBack)
{
    // The second round finds the logo through its stored position again, so the first one must
    // have left that unchanged.
    for (bool esc : {false, true}) {
        rightClickAndChoose(onLogo(), QStringLiteral("调整位置"));
        ASSERT_TRUE(command()->isMovingLogo());
        moveTo(QPoint(view->width() / 2, view->height() / 2));
        if (esc)
            key(Qt::Key_Escape);
        else
            mouse(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
        EXPECT_FALSE(command()->isMovingLogo());
        EXPECT_NEAR(logo->pictureEntity()->getPos().x, 0.013f, 1e-4f) << esc;
        EXPECT_NEAR(logo->position().x, 0.013f, 1e-4f);
        mouse(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::NoButton);
        QTest::qWait(150);
    }
}

TEST_F(LogoCommandTest, SizeConfirmedAfterALivePreviewIsStored)
{
    rightClickAndChoose(onLogo(), QStringLiteral("调整大小"));
    AdjustLogoSizeDlg *dlg = command()->sizeDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->isVisible());
    int w = 0, h = 0;
    dlg->logoSize(w, h);
    EXPECT_EQ(QSize(w, h), QSize(200, 28));
    dlg->widthEdit()->setText(QStringLiteral("300"));
    // The height follows the width at the stored ratio: 28 * 300 / 200 = 42.
    EXPECT_EQ(overlaySize(), QSize(300, 42)); // the preview, nothing stored
    EXPECT_EQ(logo->size(), QSize(200, 28));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    EXPECT_EQ(logo->size(), QSize(300, 42));
    EXPECT_EQ(overlaySize(), QSize(300, 42));
    dlg->hide();
}

TEST_F(LogoCommandTest, CancelShowsTheStoredSizeAgain)
{
    rightClickAndChoose(onLogo(), QStringLiteral("调整大小"));
    AdjustLogoSizeDlg *dlg = command()->sizeDialog();
    ASSERT_NE(dlg, nullptr);
    dlg->widthEdit()->setText(QStringLiteral("400"));
    // Here 28 * 400 / 200 = 56, shown only until Cancel.
    EXPECT_EQ(overlaySize(), QSize(400, 56));
    QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(logo->size(), QSize(200, 28));
    EXPECT_EQ(overlaySize(), QSize(200, 28));
}

TEST_F(LogoCommandTest, DeleteAnsweredNoKeepsTheLogo)
{
    const uint32_t id = logo->id();
    rightClickAndChoose(onLogo(), QStringLiteral("删除")); // the unattended answer is No
    EXPECT_EQ(doc->action(id), logo);
}

TEST_F(LogoCommandTest, PicturesOpenNoMenu)
{
    doc->removeAction(logo->id());
    // onLogo() reads this member, so the new action has to be put there for the click to land on
    // the picture.
    logo = addLogo(31);
    EXPECT_EQ(rightClickAndChoose(onLogo(), QString()), QString());
}
