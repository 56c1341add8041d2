// The first steps of the README as a user sees them, on the test's own X
// server: the page at common screen sizes, the sample building in every
// standard view and in the film's frames, readable dock titles and a tool
// bar that fits. The pictures are kept under the test artifacts; the checks
// read their colours and the widgets' geometry.
#include <ModelAnimation.h>

#include "ProjectFixture.h"
#include "SampleModelPage.h"
#include "ViewTestSupport.h"

#include <AniActionManager.h>
#include <DlgVideoTitleCredits.h>
#include <LoginDialog.h>
#include <KRVDockArea.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerDockTitleBar.h>
#include <ModelViewerWidget.h>
#include <TestPaths.h>
#include <UserQuillonMain.h>
#include <XDockTitleBar.h>

#include <vgx/CCamera.h>
#include <vgx/CImage.h>
#include <vgx/CRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QTabWidget>
#include <QStyle>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QStackedWidget>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString sizeName(const QSize &s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Mean picture colour of the faces of one material, beside its own colour.
struct MaterialLook
{
    QColor own;
    double r = 0, g = 0, b = 0;
    int samples = 0;
    QColor mean() const { return QColor(int(r / samples), int(g / samples), int(b / samples)); }
};

// The pixel at (x, y) when its 3x3 neighbourhood is one colour (inside a
// face, away from edges and outlines).
bool flatPixel(const QImage &img, int x, int y, QColor *out)
{
    const QColor c = img.pixelColor(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor o = img.pixelColor(x + dx, y + dy);
            if (std::abs(o.red() - c.red()) > 6 || std::abs(o.green() - c.green()) > 6 ||
                std::abs(o.blue() - c.blue()) > 6)
                return false;
        }
    *out = c;
    return true;
}

// Where the building's faces are: a grid of pixels, each with the state
// set of the face a pick finds there. Only opaque, lit, untextured faces
// count; facing marks those turned straight to the camera.
struct FaceSample
{
    QPoint at;
    const vgx::CStateSet *material;
    bool facing;
};

QVector<FaceSample> faceSamples(vgx::CViewer *viewer, const QImage &img)
{
    QVector<FaceSample> samples;
    const vgx::CVec3f dir = viewer->GetCamera()->Direction();
    for (int gy = 1; gy < 36; ++gy)
        for (int gx = 1; gx < 64; ++gx) {
            const int x = img.width() * gx / 64, y = img.height() * gy / 36;
            QColor c;
            if (!flatPixel(img, x, y, &c))
                continue;
            const auto hits = viewer->PickObjectEX(x, y, true, 1, nullptr, 1, nullptr);
            if (hits.empty() || !hits.front().renderable)
                continue;
            const vgx::CStateSet *s = hits.front().renderable->GetStateSet();
            if (!s || !s->IsLightingEnabled() || s->GetDiffuse().a < 255 || s->GetTextureState(0) != nullptr)
                continue;
            samples.append({QPoint(x, y), s, std::abs(hits.front().normal.Dot(dir)) > 0.98f});
        }
    return samples;
}

// Mean picture colour per material over the samples inside faces.
QHash<const vgx::CStateSet *, MaterialLook> materialLooks(const QVector<FaceSample> &samples, const QImage &img,
                                                           bool facingOnly)
{
    QHash<const vgx::CStateSet *, MaterialLook> looks;
    for (const FaceSample &f : samples) {
        QColor c;
        if ((facingOnly && !f.facing) || !flatPixel(img, f.at.x(), f.at.y(), &c))
            continue;
        MaterialLook &look = looks[f.material];
        look.own = QColor(f.material->GetDiffuse().r, f.material->GetDiffuse().g, f.material->GetDiffuse().b);
        look.r += c.red();
        look.g += c.green();
        look.b += c.blue();
        ++look.samples;
    }
    return looks;
}

QString describe(const MaterialLook &look)
{
    return look.mean().name() + QStringLiteral(" for ") + look.own.name() + QStringLiteral(" (") +
           QString::number(look.samples) + QStringLiteral(" samples)");
}

// Faces turned to the camera show the material's own colour.
void expectOwnColours(const QVector<FaceSample> &samples, const QImage &img, const QString &what)
{
    SCOPED_TRACE(qPrintable(what));
    int materials = 0;
    for (const MaterialLook &look : materialLooks(samples, img, true)) {
        if (look.samples < 4)
            continue;
        ++materials;
        const QColor m = look.mean();
        const int worst = std::max({std::abs(m.red() - look.own.red()), std::abs(m.green() - look.own.green()),
                                    std::abs(m.blue() - look.own.blue())});
        EXPECT_LE(worst, 28) << qPrintable(describe(look));
    }
    EXPECT_GE(materials, 1) << "the building's faces were not found in the picture";
}

// Faces at an angle are darker but keep the material's hue: each channel
// falls by about the same share, none turns white or black.
void expectShadedColours(const QVector<FaceSample> &samples, const QImage &img, const QString &what)
{
    SCOPED_TRACE(qPrintable(what));
    int materials = 0;
    for (const MaterialLook &look : materialLooks(samples, img, false)) {
        if (look.samples < 4)
            continue;
        ++materials;
        const QColor m = look.mean();
        const double own = look.own.red() + look.own.green() + look.own.blue();
        const double share = (m.red() + m.green() + m.blue()) / own;
        EXPECT_GT(share, 0.3) << qPrintable(describe(look));
        EXPECT_LT(share, 1.1) << qPrintable(describe(look));
        // The colour the material would have at that share of light.
        const int worst = std::max({std::abs(m.red() - int(look.own.red() * share)),
                                    std::abs(m.green() - int(look.own.green() * share)),
                                    std::abs(m.blue() - int(look.own.blue() * share))});
        EXPECT_LE(worst, 24) << qPrintable(describe(look));
    }
    EXPECT_GE(materials, 1) << "the building's faces were not found in the picture";
}

// Light text on a dark bar or dark on light: the title's pixels include
// some far from the bar's own colour in brightness.
int brightestContrast(const QImage &img)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    const int bg = qGray(background);
    int contrast = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= 3)
            contrast = std::max(contrast, std::abs(qGray(it.key()) - bg));
    return contrast;
}

// Inside a scroll area below the top widget: clipped on purpose.
bool inScrolledView(const QWidget *w, const QWidget *top)
{
    for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    return false;
}

// The width a button's or a one-line label's text needs (0 for others);
// buttons get a margin beside their text.
int textWidth(const QWidget *w, int buttonMargin = 4)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto *c = qobject_cast<const QCheckBox *>(w))
        return fm.horizontalAdvance(c->text()) + c->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c);
    if (auto *t = qobject_cast<const QToolButton *>(w); t && t->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return 0;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text().isEmpty() ? 0
                                   : fm.horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))) + buttonMargin;
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->wordWrap() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text())
                   ? 0
                   : fm.horizontalAdvance(l->text());
    return 0;
}

QString describeWidget(const QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    else if (auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
           QLatin1Char(' ') + text;
}

// The texts a user reads in a window: labels, buttons, group and tab
// titles, list entries and the current entries of combo boxes.
QStringList shownTexts(const QWidget *window)
{
    QStringList texts;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *b = qobject_cast<const QAbstractButton *>(w))
            texts << b->text();
        else if (auto *l = qobject_cast<const QLabel *>(w))
            texts << l->text();
        else if (auto *g = qobject_cast<const QGroupBox *>(w))
            texts << g->title();
        else if (auto *c = qobject_cast<const QComboBox *>(w))
            texts << c->currentText();
        else if (auto *tabs = qobject_cast<const QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        else if (auto *view = qobject_cast<const QAbstractItemView *>(w); view && view->model())
            for (int r = 0; r < view->model()->rowCount(); ++r)
                texts << view->model()->index(r, 0).data().toString();
    }
    for (QString &t : texts)
        t.remove(QLatin1Char('&'));
    return texts;
}

// A window of the walk at the screen's size: it fits the screen, every
// shown child lies inside it, no button or label is cut, and it offers the
// texts the README names.
void expectWholeAndNamed(QWidget *window, const QSize &screen, const QStringList &readme)
{
    SCOPED_TRACE(qPrintable(window->objectName()));
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    EXPECT_LE(window->frameGeometry().height(), screen.height());
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(window) || child->isWindow() || inScrolledView(child, window))
            continue;
        const QRect r(child->mapTo(window, QPoint()), child->size());
        EXPECT_TRUE(window->rect().contains(r)) << qPrintable(describeWidget(child)) << " at " << r.x() << ","
                                                << r.y() << " " << r.width() << "x" << r.height();
        // Link-like buttons without a frame need no margin.
        EXPECT_GE(child->width(), textWidth(child, 0)) << qPrintable(describeWidget(child)) << " cut";
    }
    const QStringList texts = shownTexts(window);
    for (const QString &name : readme)
        EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(name); }))
            << "the README names " << qPrintable(name);
}

class FirstSteps : public ProjectFixture, public ::testing::WithParamInterface<QSize>
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        setMessageBoxesUnattended(true);
        createAndOpen();
        page = std::make_unique<SampleModelPage>(QStringLiteral("第一个动画"));
        page->fileId = project()->table(QStringLiteral("node_model_file")).records(0).id64();
    }
    void TearDown() override
    {
        page.reset();
        setMessageBoxesUnattended(false);
        ProjectFixture::TearDown();
    }
    void showAt(const QSize &size)
    {
        page->resize(size);
        page->show();
        processEventsFor(50);
    }
    void keep(const QImage &img, const QString &name) const
    {
        EXPECT_TRUE(img.save(testsupport::artifactPath(name))) << qPrintable(name);
    }
    // The view as shown, and as the film draws it.
    QImage shownView()
    {
        ModelViewerWidget *view = page->viewerWidget();
        view->setDirty();
        processEventsFor(30);
        return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    QImage filmFrame()
    {
        ModelViewerWidget *view = page->viewerWidget();
        vgx::CRefPtr<vgx::CImage> frame(view->viewer()->CreateOffscreenImage(view->width(), view->height()));
        return frame ? frame->ToQImage().convertToFormat(QImage::Format_RGB32) : QImage();
    }

    std::unique_ptr<SampleModelPage> page;
};

} // namespace

// The README's first steps at a small and a large screen: the empty page,
// the sample building in its first view and, on the small screen, every
// standard view on screen and as the film draws it. Titles are readable,
// the tool bar fits with every tool reachable, the building shows its
// materials' colours.
TEST_P(FirstSteps, ReadmeStepsAtTheScreenSize)
{
    const QSize size = GetParam();
    const QString at = sizeName(size);
    showAt(size);
    keep(page->grab().toImage(), QStringLiteral("first_steps_%1_1_empty.png").arg(at));
    EXPECT_EQ(page->size(), size) << "the page grew to " << page->width() << "x" << page->height();

    // Every tool button lies whole inside the tool bar, none over another,
    // each wide enough for its text.
    QWidget *bar = page->findChild<QWidget *>(QStringLiteral("m_toolWidget"));
    ASSERT_TRUE(bar);
    EXPECT_LE(bar->width(), size.width());
    const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GT(buttons.size(), 10);
    QVector<QRect> placed;
    for (QToolButton *b : buttons) {
        if (!b->isVisibleTo(bar))
            continue;
        SCOPED_TRACE(qPrintable(b->text()));
        const QRect r = b->geometry();
        EXPECT_TRUE(bar->rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        for (const QRect &o : placed)
            EXPECT_FALSE(o.intersects(r));
        placed.append(r);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), r.width());
    }
    EXPECT_LE(bar->height(), size.height() / 4);
    // What does not fit is in the overflow menu, in order.
    QStringList offered;
    if (auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("m_btnToolOverflow"));
        overflow && overflow->isVisibleTo(bar) && overflow->menu()) {
        emit overflow->menu()->aboutToShow();
        for (QAction *a : overflow->menu()->actions())
            offered << a->text().remove(QLatin1Char(' ')).remove(QStringLiteral("…")).trimmed();
    }
    for (QToolButton *b : buttons) {
        if (!b->isVisibleTo(bar) && b->objectName() != QStringLiteral("m_btnToolOverflow")) {
            EXPECT_TRUE(offered.contains(b->text().remove(QLatin1Char(' ')))) << qPrintable(b->text());
        }
    }

    // The dock titles are readable: the title text stands out from its bar.
    int titles = 0;
    for (XDockTitleBar *title : page->dockArea()->findChildren<XDockTitleBar *>()) {
        auto *label = title->findChild<QLabel *>(QStringLiteral("titleLabel"));
        if (!title->isVisible() || !label || label->text().isEmpty())
            continue;
        ++titles;
        SCOPED_TRACE(qPrintable(label->text()));
        // As drawn on the page, over the dock's own background.
        const QImage img = page->grab(QRect(label->mapTo(page.get(), QPoint()), label->size())).toImage();
        keep(img, QStringLiteral("first_steps_%1_title_%2.png").arg(at).arg(titles));
        EXPECT_GE(brightestContrast(img), 100);
    }
    EXPECT_GE(titles, 4);

    // The view's context menu and bar: text that stands out from their
    // background (not the view's navy behind dark text).
    {
        QMenu menu(page->viewerWidget());
        menu.addAction(QStringLiteral("隐藏选中构件"));
        menu.addAction(QStringLiteral("显示全部构件"));
        menu.ensurePolished();
        menu.adjustSize();
        const QImage img = menu.grab().toImage();
        keep(img, QStringLiteral("first_steps_%1_view_menu.png").arg(at));
        EXPECT_GE(brightestContrast(img), 100) << "the view's context menu";
    }

    // 新建动画 with the sample building, in its first view.
    page->slotNewAnimation();
    ASSERT_NE(page->currentAnimationId(), 0u);
    ASSERT_GT(AniActionManager::instance()->nodeMap().size(), 2000u);
    processEventsFor(50);
    keep(page->grab().toImage(), QStringLiteral("first_steps_%1_2_building.png").arg(at));
    // Every property panel fits its dock: no shown child reaches past the
    // panel's edges or is squeezed below the size it needs.
    QStackedWidget *panels = page->propertyStack();
    for (int i = 0; i < panels->count(); ++i) {
        QWidget *panel = panels->widget(i);
        panels->setCurrentIndex(i);
        QApplication::processEvents();
        SCOPED_TRACE(qPrintable(panel->objectName()));
        // The part of the panel its dock shows.
        QRect room = panel->rect();
        for (QWidget *a = panel->parentWidget(); a && a != page.get(); a = a->parentWidget())
            room &= QRect(panel->mapFrom(a, QPoint()), a->size());
        for (QWidget *child : panel->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(panel) || child->isWindow() || inScrolledView(child, panel))
                continue;
            const QRect r(child->mapTo(panel, QPoint()), child->size());
            EXPECT_TRUE(room.contains(r)) << qPrintable(describeWidget(child)) << " at " << r.x() << "," << r.y()
                                          << " " << r.width() << "x" << r.height() << " in " << room.width()
                                          << "x" << room.height();
            EXPECT_GE(child->width(), textWidth(child)) << qPrintable(describeWidget(child)) << " cut";
        }
    }
    keep(page->grab().toImage(), QStringLiteral("first_steps_%1_3_panels.png").arg(at));

    ModelViewerWidget *view = page->viewerWidget();
    const QImage first = shownView();
    expectOwnColours(faceSamples(view->viewer(), first), first, at + QStringLiteral(" first view"));
    if (size != QSize(1280, 720))
        return;

    // Every standard view, on screen and as the film draws it.
    const struct
    {
        int viewPoint;
        const char *name;
        bool facing;
    } views[] = {
        {vgx::VP_BACK, "back", true}, {vgx::VP_LEFT, "left", true},     {vgx::VP_RIGHT, "right", true},
        {vgx::VP_TOP, "top", true},   {vgx::VP_SW_ISO, "sw_iso", false},
    };
    for (const auto &v : views) {
        view->setViewPoint(v.viewPoint);
        const QImage shown = shownView();
        const QImage film = filmFrame();
        ASSERT_FALSE(shown.isNull());
        ASSERT_FALSE(film.isNull());
        keep(shown, QStringLiteral("first_steps_view_%1.png").arg(QLatin1String(v.name)));
        keep(film, QStringLiteral("first_steps_film_%1.png").arg(QLatin1String(v.name)));
        const QVector<FaceSample> samples = faceSamples(view->viewer(), shown);
        const QString name = QString::fromLatin1(v.name);
        auto expect = v.facing ? expectOwnColours : expectShadedColours;
        expect(samples, shown, name + QStringLiteral(" on screen"));
        expect(samples, film, name + QStringLiteral(" in the film"));
    }
}

// The README's dialogs at the screen size, in its order: sign-in, the
// one-click dialog over the sample building with a step, the export dialog with its
// default resolution and the credits dialog it opens.
TEST_P(FirstSteps, ReadmeDialogsAtTheScreenSize)
{
    const QSize size = GetParam();
    const QString at = sizeName(size);
    {
        LoginDialog login{QString(), QString()};
        login.show();
        QApplication::processEvents();
        keep(login.grab().toImage(), QStringLiteral("first_steps_%1_0_sign_in.png").arg(at));
        expectWholeAndNamed(&login, size, {QStringLiteral("账号"), QStringLiteral("显示名称")});
    }
    showAt(size);
    page->slotNewAnimation();
    ASSERT_NE(page->currentAnimationId(), 0u);
    processEventsFor(50);
    {
        std::unique_ptr<QDialog> dialog(page->createUserQuillonDialog());
        auto *oneClick = qobject_cast<UserQuillonMain *>(dialog.get());
        ASSERT_TRUE(oneClick);
        oneClick->show();
        processEventsFor(30);
        // A library entry and a step in it, as the README has them made.
        oneClick->SlotAppendAnimation();
        ASSERT_GE(oneClick->animationList()->count(), 1);
        oneClick->animationList()->setCurrentRow(oneClick->animationList()->count() - 1);
        oneClick->SlotAppendProcessStep();
        ASSERT_GE(oneClick->stepTable()->rowCount(), 1);
        oneClick->stepTable()->setCurrentItem(nullptr);
        processEventsFor(30);
        keep(oneClick->grab().toImage(), QStringLiteral("first_steps_%1_4_one_click.png").arg(at));
        expectWholeAndNamed(oneClick, size,
                            {QStringLiteral("动画库"), QStringLiteral("新建"), QStringLiteral("选择构件"),
                             QStringLiteral("生成动画"), QStringLiteral("确认")});
        oneClick->reject();
    }
    // 导出视频 from the tool bar: a modal dialog, looked at and cancelled.
    auto *exportButton = page->findChild<QToolButton *>(QStringLiteral("m_btnExportVedio"));
    ASSERT_TRUE(exportButton);
    bool seen = false;
    whenModal([&](QWidget *dialog) {
        seen = true;
        processEventsFor(30);
        keep(dialog->grab().toImage(), QStringLiteral("first_steps_%1_5_export.png").arg(at));
        expectWholeAndNamed(dialog, size,
                            {QStringLiteral("存储路径"), QStringLiteral("视频分辨率"), QStringLiteral("时间范围"),
                             QStringLiteral("片头"), QStringLiteral("片尾"), QStringLiteral("设置"),
                             QStringLiteral("清除"), QStringLiteral("输出音频"), QStringLiteral("确定"),
                             QStringLiteral("2560*1440")});
        static_cast<QDialog *>(dialog)->reject();
    });
    exportButton->click();
    EXPECT_TRUE(seen) << "导出视频 opened no dialog";
    {
        DlgVideoTitleCredits credits(QSize(2560, 1440));
        credits.show();
        processEventsFor(30);
        keep(credits.grab().toImage(), QStringLiteral("first_steps_%1_5_credits.png").arg(at));
        expectWholeAndNamed(&credits, size, {QStringLiteral("默认片头"), QStringLiteral("默认片尾")});
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, FirstSteps, ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return sizeName(info.param).toStdString();
                         });
