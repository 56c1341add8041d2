// The first steps of the README as a user sees them, on the test's own X
// server: the page at common screen sizes, the sample building in every
// standard view and in the film's frames, readable dock titles and a tool
// bar that fits. The pictures are kept under the test artifacts; the checks
// read their colours and the widgets' geometry.
#include <ModelAnimation.h>

#include "ProjectFixture.h"
#include "MainRoadSteps.h"
#include "MediaProbe.h"
#include "BoxModelFiles.h"
#include "SampleModelPage.h"
#include "ViewTestSupport.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <LocalModelTranslator.h>
#include <SpeechFiles.h>
#include <DlgVideoTitleCredits.h>
#include <LoginDialog.h>
#include <KRVDockArea.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerDockTitleBar.h>
#include <ModelViewerWidget.h>
#include <NodeElementView.h>
#include <TestPaths.h>
#include <UserQuillonMain.h>
#include <XDockTitleBar.h>

#include <vgx/CCamera.h>
#include <vgx/CImage.h>
#include <vgx/CRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CViewer.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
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

// Typed key by key, any script (QTest's key clicks know only Latin-1 keys).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

class FirstSteps : public ProjectFixture, public ::testing::WithParamInterface<QSize>
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        setMessageBoxesUnattended(true);
        descriptor = createAndOpen();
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

    // A tool of the bar as a user reaches it: its button, or its entry in
    // the overflow menu when the bar has no room for it.
    bool useTool(const QString &objectName)
    {
        QWidget *bar = page->findChild<QWidget *>(QStringLiteral("m_toolWidget"));
        auto *button = page->findChild<QToolButton *>(objectName);
        if (!bar || !button || !button->isEnabled())
            return false;
        usedTools << QString(button->text()).remove(QLatin1Char(' '));
        if (button->isVisibleTo(bar)) {
            button->click();
            QApplication::processEvents();
            return true;
        }
        auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("m_btnToolOverflow"));
        if (!overflow || !overflow->menu())
            return false;
        emit overflow->menu()->aboutToShow();
        const QString name = QString(button->text()).remove(QLatin1Char(' '));
        for (QAction *a : overflow->menu()->actions())
            if (QString(a->text()).remove(QLatin1Char(' ')).remove(QStringLiteral("…")).trimmed() == name) {
                a->trigger();
                QApplication::processEvents();
                return true;
            }
        return false;
    }
    void mouseInView(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget *view = page->viewerWidget();
        QMouseEvent e(type, QPointF(pos), view->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }
    // A box dragged with the left button from its top left to its bottom right.
    void dragInView(const QRect &box)
    {
        mouseInView(QEvent::MouseButtonPress, box.topLeft(), Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 4; ++k)
            mouseInView(QEvent::MouseMove, box.topLeft() + (box.bottomRight() - box.topLeft()) * k / 4, Qt::NoButton,
                        Qt::LeftButton);
        mouseInView(QEvent::MouseButtonRelease, box.bottomRight(), Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    // The one-click dialog the tool brought up.
    UserQuillonMain *shownOneClick() const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<UserQuillonMain *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Clicks the button of that text inside the widget (or its part of
    // that object name).
    static void pushButton(QWidget *in, const QString &text, const QString &part = QString())
    {
        if (!part.isEmpty())
            in = in->findChild<QWidget *>(part);
        ASSERT_TRUE(in) << qPrintable(part);
        QPushButton *button = nullptr;
        for (QPushButton *b : in->findChildren<QPushButton *>())
            if (b->text().trimmed() == text && b->isVisible())
                button = b;
        ASSERT_TRUE(button) << qPrintable(text);
        EXPECT_TRUE(button->isEnabled()) << qPrintable(text);
        button->click();
        processEventsFor(30);
    }
    static int actionCount(AniActionManager *doc)
    {
        const std::vector<AniAction *> all = doc->allActions();
        return int(std::count_if(all.cbegin(), all.cend(), [](const AniAction *a) { return a != nullptr; }));
    }
    // Types into the name editor a new row opened and presses Enter. The
    // editor opens from the event loop: on a loaded machine it can take
    // longer than one short turn, so wait for it.
    static bool typeIntoEditor(QAbstractItemView *view, const QString &text)
    {
        QLineEdit *open = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                for (QLineEdit *editor : view->findChildren<QLineEdit *>())
                    if (editor->isVisible())
                        open = editor;
                return open != nullptr;
            },
            10000);
        if (!opened)
            return false;
        if (!text.isEmpty()) {
            open->selectAll();
            typeText(open, text);
        }
        QTest::keyClick(open, Qt::Key_Return);
        QApplication::processEvents();
        return true;
    }
    // Elements of the open animation's grow actions.
    static int growOn(AniActionManager *doc)
    {
        int n = 0;
        for (AniAction *a : doc->allActions())
            if (a && a->aniType() == AniKindGrow)
                n += int(a->relatedNodes().size());
        return n;
    }
    static const AniActionSubtitle *subtitleOf(AniActionManager *doc, const QString &content)
    {
        for (AniAction *a : doc->allActions())
            if (auto *s = dynamic_cast<const AniActionSubtitle *>(a); s && s->content() == content)
                return s;
        return nullptr;
    }

    QString descriptor;
    QStringList usedTools;
    std::unique_ptr<SampleModelPage> page;
};

// The share of pixels where two pictures of one size differ clearly.
double shareChanged(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    int n = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2) {
            const QRgb c = a.pixel(x, y), d = b.pixel(x, y);
            n += std::abs(qRed(c) - qRed(d)) + std::abs(qGreen(c) - qGreen(d)) + std::abs(qBlue(c) - qBlue(d)) > 40;
        }
    return double(n) / ((a.width() + 1) / 2 * ((a.height() + 1) / 2));
}

// The share of near-white pixels in the bottom quarter (where subtitles go;
// the view's ground is green there).
double shareWhiteBelow(const QImage &img)
{
    int n = 0, all = 0;
    for (int y = img.height() * 3 / 4; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x, ++all) {
            const QRgb c = img.pixel(x, y);
            n += qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220;
        }
    return all ? double(n) / all : 0.0;
}

// The share of clearly blue pixels (the selection's colour).
double shareBlue(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QRgb c = img.pixel(x, y);
            n += qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 30;
        }
    return double(n) / ((img.width() + 1) / 2 * ((img.height() + 1) / 2));
}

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

// The README's first steps walked at the screen size, in its order, with a
// picture per step: sign-in, the sample building, elements picked in the
// view and a single action, undo and redo, the one-click dialog (an entry,
// a narrated step whose elements are picked in the view, generated), the
// export dialog and the credits dialog, a tiny narrated film with credits,
// a model of one's own, save and restart.
TEST_P(FirstSteps, ReadmeWalkAtTheScreenSize)
{
    const QSize size = GetParam();
    const QString at = sizeName(size);
    auto shot = [&](QWidget *w, const QString &step) {
        processEventsFor(30);
        keep(w->grab().toImage(), QStringLiteral("first_steps_%1_%2.png").arg(at, step));
    };
    // 1. Sign-in: OK waits for an account.
    {
        LoginDialog login{QString(), QString()};
        login.show();
        QApplication::processEvents();
        expectWholeAndNamed(&login, size, {QStringLiteral("账号"), QStringLiteral("显示名称")});
        auto *box = login.findChild<QDialogButtonBox *>();
        ASSERT_TRUE(box);
        QPushButton *ok = box->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled()) << "no account yet";
        QTest::keyClicks(login.findChild<QLineEdit *>(QStringLiteral("m_account")), QStringLiteral("walker"));
        typeText(login.findChild<QLineEdit *>(QStringLiteral("m_displayName")), QStringLiteral("第一次"));
        shot(&login, QStringLiteral("0_sign_in"));
        ASSERT_TRUE(ok->isEnabled());
        ok->click();
        EXPECT_EQ(login.result(), QDialog::Accepted);
        EXPECT_EQ(login.account(), QStringLiteral("walker"));
        EXPECT_EQ(login.displayName(), QStringLiteral("第一次"));
    }
    roadsteps::RoadFolders folders(m_dir.path() + QStringLiteral("/road"));
    showAt(size);
    AniActionManager *doc = AniActionManager::instance();
    ModelViewerWidget *view = page->viewerWidget();
    const QImage empty = shownView();

    // 3. 新建动画 with the sample building: drawn in the view, listed on the left.
    ASSERT_TRUE(useTool(QStringLiteral("m_btnNewAnimation")));
    const quint64 sampleId = page->currentAnimationId();
    ASSERT_NE(sampleId, 0u);
    ASSERT_GT(doc->nodeMap().size(), 2000u);
    processEventsFor(50);
    shot(page.get(), QStringLiteral("2_building"));
    EXPECT_GT(page->elementView()->model()->rowCount(), 0) << "构件列表 is empty";
    const QImage building = shownView();
    EXPECT_GT(mediatest::distinctColours(building), 8);
    const double covered = shareChanged(building, empty);
    EXPECT_GT(covered, 0.05) << "the building is not in the view";
    EXPECT_LT(covered, 0.95);

    // 4. A box dragged in the view selects elements; they turn blue. 生长
    // gives them an action, 撤销 takes it back, 重做 brings it again.
    const QRect box(view->width() * 2 / 5, view->height() * 2 / 5, view->width() / 5, view->height() / 5);
    dragInView(box);
    const QVector<CSceneNodePtr> picked = view->selectionSet().selectedNodes();
    ASSERT_FALSE(picked.isEmpty()) << "the box selected nothing";
    const QImage selected = shownView();
    keep(selected, QStringLiteral("first_steps_%1_3_picked.png").arg(at));
    EXPECT_GT(shareBlue(selected), shareBlue(building) + 0.001) << "the picked elements are not drawn blue";
    const int before = actionCount(doc);
    ASSERT_TRUE(useTool(QStringLiteral("m_btnClip")));
    processEventsFor(30);
    shot(page.get(), QStringLiteral("3_grow"));
    ASSERT_EQ(actionCount(doc), before + 1);
    EXPECT_EQ(growOn(doc), picked.size());
    auto *undo = page->findChild<QToolButton *>(QStringLiteral("m_btnUndo"));
    auto *redo = page->findChild<QToolButton *>(QStringLiteral("m_btnRedo"));
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_TRUE(useTool(QStringLiteral("m_btnUndo")));
    shot(page.get(), QStringLiteral("3_undone"));
    EXPECT_EQ(actionCount(doc), before);
    EXPECT_EQ(growOn(doc), 0);
    EXPECT_TRUE(redo->isEnabled());
    ASSERT_TRUE(useTool(QStringLiteral("m_btnRedo")));
    shot(page.get(), QStringLiteral("3_redone"));
    EXPECT_EQ(growOn(doc), picked.size());

    // 5. 一键生成动画: a library entry (Enter keeps its name), a step named
    // by typing, its elements picked in the view, 生成动画, 确认.
    ASSERT_TRUE(useTool(QStringLiteral("m_btnUserQuillon")));
    processEventsFor(30);
    QPointer<UserQuillonMain> oneClick = shownOneClick();
    ASSERT_TRUE(oneClick);
    // Its activation can come late on a loaded machine and take the focus
    // from a name editor already open, which closes it: let it come first.
    oneClick->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(oneClick));
    pushButton(oneClick, QStringLiteral("新建"), QStringLiteral("animation_column"));
    ASSERT_GE(oneClick->animationList()->count(), 1);
    ASSERT_TRUE(typeIntoEditor(oneClick->animationList(), QString()));
    const QString stepName = QStringLiteral("第一步基础施工");
    pushButton(oneClick, QStringLiteral("新建"), QStringLiteral("aniaction_column"));
    ASSERT_EQ(oneClick->stepTable()->rowCount(), 1);
    ASSERT_TRUE(typeIntoEditor(oneClick->stepTable(), stepName));
    EXPECT_EQ(oneClick->steps().value(0).name, stepName);
    shot(oneClick, QStringLiteral("4_one_click"));
    expectWholeAndNamed(oneClick, size,
                        {QStringLiteral("动画库"), QStringLiteral("新建"), QStringLiteral("选择构件"),
                         QStringLiteral("生成动画"), QStringLiteral("确认")});
    QPushButton *pick = nullptr;
    for (QPushButton *b : oneClick->stepTable()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("选择构件"))
            pick = b;
    ASSERT_TRUE(pick);
    pick->click();
    processEventsFor(30);
    EXPECT_FALSE(oneClick->isVisible()) << "选择构件 hides the dialog";
    EXPECT_TRUE(view->hint().contains(QStringLiteral("右键"))) << qPrintable(view->hint());
    view->selectionSet().clear();
    dragInView(box.translated(0, -view->height() / 5));
    const int stepElements = view->selectionSet().selectedNodes().size();
    EXPECT_GT(stepElements, 0);
    shot(page.get(), QStringLiteral("4_picking"));
    mouseInView(QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton, Qt::RightButton);
    mouseInView(QEvent::MouseButtonRelease, QPoint(3, 3), Qt::RightButton, Qt::NoButton);
    processEventsFor(30);
    ASSERT_TRUE(oneClick);
    EXPECT_TRUE(oneClick->isVisible()) << "the right button brings the dialog back";
    ASSERT_EQ(oneClick->steps().size(), 1);
    EXPECT_EQ(oneClick->steps()[0].elements.size(), stepElements);
    const QImage beforeSteps = shownView();
    EXPECT_LT(shareWhiteBelow(beforeSteps), 0.001);
    pushButton(oneClick, QStringLiteral("生成动画"));
    shot(page.get(), QStringLiteral("4_generated"));
    // The step's subtitle is drawn at the foot of the view.
    EXPECT_GT(shareWhiteBelow(shownView()), shareWhiteBelow(beforeSteps) + 0.0005) << "no subtitle in the view";
    const AniActionSubtitle *subtitle = subtitleOf(doc, stepName);
    ASSERT_TRUE(subtitle) << "生成动画 made no step";
    EXPECT_EQ(subtitle->startTime(), 0u);
    const int spoken = speechFileDurationMs(speechMp3Path(stepName, doc->textToSpeechSettings()));
    ASSERT_GT(spoken, 0);
    EXPECT_EQ(int(subtitle->endTime() - subtitle->startTime()), spoken) << "the subtitle lasts as long as its speech";
    pushButton(oneClick, QStringLiteral("确认"));
    processEventsFor(30);
    EXPECT_TRUE(!oneClick || !oneClick->isVisible()) << "确认 closes the dialog";

    // 6. 导出视频: the dialog as the README has it (looked at, cancelled),
    // the credits dialog, then a tiny film of the first second with credits
    // and narration as its OK makes it.
    bool seen = false;
    whenModal([&](QWidget *dialog) {
        seen = true;
        shot(dialog, QStringLiteral("5_export"));
        expectWholeAndNamed(dialog, size,
                            {QStringLiteral("存储路径"), QStringLiteral("视频分辨率"), QStringLiteral("时间范围"),
                             QStringLiteral("片头"), QStringLiteral("片尾"), QStringLiteral("设置"),
                             QStringLiteral("清除"), QStringLiteral("输出音频"), QStringLiteral("确定"),
                             QStringLiteral("2560*1440")});
        static_cast<QDialog *>(dialog)->reject();
    });
    ASSERT_TRUE(useTool(QStringLiteral("m_btnExportVedio")));
    EXPECT_TRUE(seen) << "导出视频 opened no dialog";
    {
        DlgVideoTitleCredits credits(QSize(2560, 1440));
        credits.show();
        shot(&credits, QStringLiteral("5_credits"));
        expectWholeAndNamed(&credits, size, {QStringLiteral("默认片头"), QStringLiteral("默认片尾")});
    }
    const VideoExportRequest request = roadsteps::narratedRequest(
        sampleId, m_dir.path() + QStringLiteral("/road/第一个动画.mp4"), QSize(320, 180), 0);
    ASSERT_FALSE(request.headClip.isEmpty());
    ASSERT_FALSE(request.tailClip.isEmpty());
    QString told;
    ASSERT_EQ(roadsteps::exportThroughPage(*page, request, &told), VideoExportRun::Done) << qPrintable(told);
    EXPECT_EQ(told, QStringLiteral("视频录制成功,路径为'%1'").arg(request.targetPath));
    double head = 0, span = 0;
    roadsteps::expectNarratedFilm(request, spoken, &head, &span);
    const QImage frame = mediatest::frameAt(request.targetPath, head + span / 2, m_dir.path() + QStringLiteral("/road/f.png"));
    keep(frame, QStringLiteral("first_steps_%1_5_film.png").arg(at));
    EXPECT_GT(shareWhiteBelow(frame), 0.002) << "no subtitle in the film";
    page->saveAnimation();
    EXPECT_FALSE(page->isAnimationModified());

    // 7. A model of one's own: 新建动画, 上传本地模型, its tile, OK.
    LocalModelTranslator::setProgram(QStringLiteral(NODEMODEL_PACK));
    const testsupport::BoxCorners column{{0, 0, -1}, {1, 5, 0}};
    page->modelFile = m_dir.write(QStringLiteral("road/own.gltf"),
                                  testsupport::gltfBox(column, {{"柱", {0, 0, 0}}, {"梁", {3, 0, 0}}}));
    ASSERT_TRUE(useTool(QStringLiteral("m_btnNewAnimation")));
    const quint64 ownId = page->currentAnimationId();
    ASSERT_NE(ownId, 0u);
    EXPECT_NE(ownId, sampleId);
    EXPECT_EQ(page->proposedName, QStringLiteral("own"));
    EXPECT_EQ(doc->nodeMap().size(), 2u);
    const QImage own = shownView();
    keep(own, QStringLiteral("first_steps_%1_6_own_model.png").arg(at));
    EXPECT_GT(shareChanged(own, empty), 0.02) << "the own model is not in the view";

    // 8. Save, restart: the project opens again with the animation that was
    // open, and the sample animation keeps its actions.
    page->saveAnimation();
    EXPECT_TRUE(project()->save());
    page.reset();
    project()->close();
    ASSERT_TRUE(MirelProject::openLocal(descriptor)) << qPrintable(MirelProject::lastError());
    page = std::make_unique<SampleModelPage>();
    showAt(size);
    ASSERT_TRUE(page->reopenAnimation(ownId));
    EXPECT_EQ(doc->nodeMap().size(), 2u);
    const QImage reopened = shownView();
    keep(reopened, QStringLiteral("first_steps_%1_7_restarted.png").arg(at));
    EXPECT_LT(shareChanged(reopened, own), 0.01) << "the reopened model does not look as it did";
    ASSERT_TRUE(page->reopenAnimation(sampleId));
    EXPECT_GT(doc->nodeMap().size(), 2000u);
    EXPECT_EQ(growOn(doc), picked.size());
    EXPECT_TRUE(subtitleOf(doc, stepName)) << "the one-click step did not come back";
    shot(page.get(), QStringLiteral("7_sample_again"));

    // The README's first steps name the tools as the bar does.
    QFile readme(QStringLiteral(QUILLON_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const int from = text.indexOf(QStringLiteral("## First steps"));
    ASSERT_GE(from, 0);
    const QString steps = text.mid(from, text.indexOf(QStringLiteral("\n## "), from + 1) - from);
    for (const QString &tool : qAsConst(usedTools))
        EXPECT_TRUE(steps.contains(tool)) << "the README's first steps do not name " << qPrintable(tool);
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, FirstSteps, ::testing::Values(QSize(1280, 720), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return sizeName(info.param).toStdString();
                         });
