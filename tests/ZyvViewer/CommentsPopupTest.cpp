/*
 * Tests a comment popup with attachment rows, and the path, icon and address helpers behind it,
 * against a real HTTP server on the loopback address. The helper tests call plain functions after
 * pointing the global project folder at a temporary one. The popup tests share a fixture that
 * fills the global settings, registers the service's routes and builds the popup in a visible
 * parent window. From there a click asks the service for a file's address, then fetches that
 * address into the project folder, and the tests judge the outcome by button text, files on disk
 * and requests received. Replies arrive through the event loop, so checks on them wait with
 * waitUntil first.
 */
#include "AttachmentFiles.h"
#include "CommentsDescription.h"
#include "ControlShot.h"
#include "Global.h"
#include "LoopbackHttpServer.h"
#include "TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

using testsupport::LoopbackHttpServer;

namespace {

// Polls the condition in 10 ms steps while qWait keeps the event loop running, so network replies
// and queued calls can arrive in between. The limit counts the nominal steps, not the clock, so a
// slow condition stretches the real wait. It doesn't fail the test itself: callers that need the
// condition must assert on the result.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    // One more look, because the last wait may have been the one that made the condition true.
    return done();
}

// Encodes a 64 x 64 image of one colour as PNG in memory, so a route can serve a picture that
// really loads. The buffer writes straight into the byte array it was given.
QByteArray pngBytes(QColor colour)
{
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString &folder)
{
    QStringList found;
    // Hidden files are listed too, so a leftover with a dotted name can't slip past a check for an
    // empty folder. A folder that doesn't exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order; sorting lets tests compare against a fixed list.
    found.sort();
    return found;
}

// A project folder and the product service on the loopback address: the
// download-address route answers "data" = an address on this server (or
// on a second "storage" host), files come from "/files/<id>".
class CommentsPopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(tmp.isValid());
        projectDir = tmp.path() + "/project/";
        QDir().mkpath(projectDir);
        Global *g = Global::instance();
        g->projectAppDir = projectDir;
        // The base address ends in a slash, so this gives the "/mirel/" prefix the routes below
        // are registered under.
        g->productServiceUrl = server.baseUrl() + "mirel/";
        g->cloudDomain = QStringLiteral("https://cloud.example.test");
        g->token = QStringLiteral("Bearer tok-123");
        g->projectId = 42;
        fileHost = &server;
        // The handler reads noData and fileHost when a request comes in, so a test may change
        // either after SetUp. For fileId 1 it answers with the base address of the current file
        // host followed by "files/1".
        server.route("GET", "/mirel/projects/{p}/file/download/url/get", [this](const LoopbackHttpServer::Request &r) {
            ++addressRequests;
            if (noData)
                return LoopbackHttpServer::json("{\"code\":0}");
            const QString id = r.queryValue("fileId");
            return LoopbackHttpServer::json(
                QStringLiteral("{\"data\":\"%1files/%2\"}").arg(fileHost->baseUrl(), id).toUtf8());
        });
        server.route("GET", "/mirel/projects/{p}/file/thumb/download/url/get",
                     [this](const LoopbackHttpServer::Request &r) {
                         const QString id = r.queryValue("fileId");
                         // Noted before the reply is made, so a test can see that a request has
                         // arrived while its answer is still held back.
                         thumbAsked << id;
                         if (thumbHandler)
                             return thumbHandler(id);
                         return LoopbackHttpServer::json("{\"data\":\"\"}");
                     });
        server.setFile("/files/1", "one", "a.pdf");
        server.setFile("/files/2", "two two", "b.docx");
        parent.resize(1400, 800);
        // The parent must be on screen, or the popup inside it would never count as visible.
        parent.show();
        // Replaces the opening of a local file with a note of its path, so no desktop program
        // starts. The function holds a pointer to this fixture, which is why TearDown has to take
        // it out again.
        CommentsDescription::setLocalOpener([this](const QString &path) { opened << path; });
    }
    void TearDown() override
    {
        // Deleted while the server and the temporary folder still exist. If a test has already
        // removed the popup, the QPointer is null and the delete does nothing.
        delete popup.data();
        CommentsDescription::setLocalOpener({});
        // The flag is static and would otherwise carry over into the next test.
        CommentsDescription::s_bVisible = false;
    }
    // Builds the popup with its rows in place before it is shown. The earlier popup isn't deleted
    // here, so a test that opens several in a loop must delete each one before the next call.
    CommentsDescription *open(const QVector<QString> &names, const QVector<QString> &ids)
    {
        popup = new CommentsDescription(&parent);
        popup->setAttachments(names, ids);
        popup->show();
        return popup;
    }
    QString folder() const { return projectDir + "CommentsDescription"; }
    // A click as the user makes it: on a row scrolled into view.
    void click(QPushButton *b)
    {
        if (auto *area = popup->findChild<QScrollArea *>("scrollArea"))
            area->ensureWidgetVisible(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    testsupport::TempDir tmp;
    QString projectDir;
    LoopbackHttpServer server;
    // The server that the address route points downloads at; SetUp makes it the service itself.
    LoopbackHttpServer *fileHost = nullptr;
    QWidget parent;
    // Turns null when the popup is destroyed, which is how a test can tell that a delayed deletion
    // has happened.
    QPointer<CommentsDescription> popup;
    int addressRequests = 0;
    bool noData = false;
    QStringList thumbAsked;
    // Takes over the thumbnail answers when set; it receives the file id. While unset, the route
    // gives its fixed reply.
    std::function<LoopbackHttpServer::Reply(const QString &)> thumbHandler;
    QStringList opened;
};

// Checks how an id and a file name become a path. The name is cut down to its last part, with the
// backslash counted as a separator too: id 7 with "a\..\b" gives "7/b". A name that leaves nothing
// usable, such as "..", is refused with an empty path, and so is an id like "1;2" or "7/../..",
// however harmless the name.
TEST(AttachmentFiles, HostileNamesStayInTheAttachmentFolder)
{
    testsupport::TempDir tmp;
    Global::instance()->projectAppDir = tmp.path() + "/p/";
    const QString root = tmp.path() + "/p/CommentsDescription/";
    struct Case
    {
        const char *id;
        const char *name;
        const char *expected; // relative to the root; "" refused
    } cases[] = {
        {"7", "a.pdf", "7/a.pdf"},  {"7", "../x", "7/x"},   {"7", "/abs", "7/abs"},  {"7", "a/b", "7/b"},
        {"7", "a\\..\\b", "7/b"}, {"7", "..", ""},         {"7", ".", ""},          {"7", "", ""},
        {"1;2", "a.pdf", ""},      {"..", "a.pdf", ""},     {"", "a.pdf", ""},       {"7/../..", "a", ""},
    };
    for (const Case &c : cases) {
        const QString path = attachmentfiles::localPath(QString::fromUtf8(c.id), QString::fromUtf8(c.name));
        // An empty entry in the table stands for refusal and must not become the bare root folder.
        const QString expected = *c.expected ? root + QString::fromUtf8(c.expected) : QString();
        EXPECT_EQ(path, expected) << c.id << " " << c.name;
    }
    // Thumbnail paths apply the same check to the id; the id then serves as both folder and file
    // name.
    EXPECT_TRUE(attachmentfiles::thumbPath("1;2").isEmpty());
    EXPECT_EQ(attachmentfiles::thumbPath("9"), root + "9/9.png");
}

// The id and the name are both harmless here, but the folder for id 5 is a link leading out of the
// attachment folder. The path must therefore be judged by where it really ends up, not by its
// text. Id 6 has no folder yet and still gets a path, so a missing folder is no reason to refuse.
TEST(AttachmentFiles, AFolderLinkedOutsideIsRefused)
{
    testsupport::TempDir tmp;
    Global::instance()->projectAppDir = tmp.path() + "/p/";
    QDir().mkpath(tmp.path() + "/p/CommentsDescription");
    QDir().mkpath(tmp.path() + "/elsewhere");
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", tmp.path() + "/p/CommentsDescription/5"));
    EXPECT_TRUE(attachmentfiles::localPath("5", "a.pdf").isEmpty());
    EXPECT_FALSE(attachmentfiles::localPath("6", "a.pdf").isEmpty());
}

// The extension is matched without regard to case, and several may share one icon, as doc and docx
// do. An extension outside the table, png included, falls back to "file.png", while a name without
// any extension gets no icon at all.
TEST(AttachmentFiles, IconTable)
{
    const QString dir = QStringLiteral(":/AttachmentIcon/Res/Pic/AttachmentIcon/");
    const QPair<const char *, const char *> cases[] = {
        {"PLAN.DWG", "dwg.png"}, {"a.docx", "word.png"}, {"b.doc", "word.png"}, {"c.xlsx", "xls.png"},
        {"d.pptx", "ppt.png"},   {"e.zzz", "file.png"},  {"f.png", "file.png"}, {"noext", ""},
    };
    for (const auto &c : cases) {
        const QString expected = *c.second ? dir + QString::fromLatin1(c.second) : QString();
        EXPECT_EQ(attachmentfiles::iconFor(QString::fromLatin1(c.first)), expected) << c.first;
    }
    // Every icon the table names is among the resources.
    for (const QString &path : attachmentfiles::iconTable())
        EXPECT_FALSE(QImage(path).isNull()) << qPrintable(path);
    // An image that loads shows that the path is really compiled into the resources.
    EXPECT_FALSE(QImage(attachmentfiles::waitingIcon()).isNull());
}

// Checks that values with special characters survive being put into an address. In "a&b=c #1.pdf"
// a raw "&" would start a new query item and a raw "#" would cut the query off.
TEST(AttachmentFiles, AddressesCarryEachValueEncoded)
{
    const QString url =
        attachmentfiles::downloadUrlRequest("http://h/mirel/", "42", "9", QStringLiteral("a&b=c #1.pdf"));
    const QUrl parsed(url);
    EXPECT_EQ(parsed.path(), QStringLiteral("/mirel/projects/42/file/download/url/get"));
    const QUrlQuery q(parsed);
    EXPECT_EQ(q.queryItemValue("filename", QUrl::FullyDecoded), QStringLiteral("a&b=c #1.pdf"));
    EXPECT_EQ(q.queryItemValue("fileId"), QStringLiteral("9"));
    // An unescaped "&" would show up here as a fourth item.
    EXPECT_EQ(q.queryItems().size(), 3);

    const QUrlQuery outer(QUrl(attachmentfiles::fileViewerUrl("https://c.test", "Bearer tk", "42", "9",
                                                              QStringLiteral("x&projectId=1.pdf"))));
    // The "Bearer " prefix is dropped before the token goes into the address.
    EXPECT_EQ(outer.queryItemValue("token", QUrl::FullyDecoded), QStringLiteral("tk"));
    const QString page = outer.queryItemValue("productUrl", QUrl::FullyDecoded);
    // The page address is nested inside the outer one, and its own query sits in its fragment,
    // after the "?". It therefore takes a second round of parsing. The file name contains
    // "projectId=1.pdf" to show that it can't replace the real project id, 42.
    const QUrlQuery inner(QUrl(page).fragment().section('?', 1));
    EXPECT_EQ(inner.queryItemValue("fileName", QUrl::FullyDecoded), QStringLiteral("x&projectId=1.pdf"));
    EXPECT_EQ(inner.queryItemValue("projectId"), QStringLiteral("42"));
}

// Follows one download from click to opened file. The same button does both jobs: its first click
// fetches, and once a copy exists the next click opens it.
TEST_F(CommentsPopup, DownloadRenamesOnSuccessAndOpensTheCopy)
{
    open({"a.pdf"}, {"1"});
    QPushButton *b = popup->downloadButton("1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->text(), QStringLiteral("下载"));
    click(b);
    ASSERT_TRUE(waitUntil([&] { return b->text() == QStringLiteral("打开"); }));
    // Comparing the whole list also proves that no temporary file stays behind next to the
    // finished one.
    EXPECT_EQ(filesUnder(folder()), QStringList{"1/a.pdf"});
    QFile f(folder() + "/1/a.pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one"));
    // A downloaded file must not be executable for owner, group or others.
    EXPECT_FALSE(f.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    EXPECT_EQ(server.lastHeader("Authorization"), QByteArray("Bearer tok-123"));
    click(b);
    EXPECT_EQ(opened, QStringList{folder() + "/1/a.pdf"});
}

// Breaks the two-step download at three points: the file request, an address reply without data,
// and the address request. Each time the button must return to its first state, keep no file path
// and leave nothing on disk.
TEST_F(CommentsPopup, FailedOrEmptyAnswersKeepDownloadAndLeaveNoFile)
{
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"file request fails", [this] { server.setReply("/files/1", 500, "no"); }},
        {"no data", [this] { noData = true; }},
        {"address request fails", [this] { server.setReply("/mirel/projects/42/file/download/url/get", 503, ""); }},
    };
    for (const Case &c : cases) {
        c.arrange();
        open({"a.pdf"}, {"1"});
        QPushButton *b = popup->downloadButton("1");
        click(b);
        waitUntil([&] { return b->text() == QStringLiteral("下载"); });
        // Extra time for late work to show itself; without it a file written after the text change
        // would go unnoticed.
        QTest::qWait(200);
        EXPECT_EQ(b->text(), QStringLiteral("下载")) << c.what;
        EXPECT_TRUE(b->property("filePath").toString().isEmpty()) << c.what;
        EXPECT_TRUE(filesUnder(folder()).isEmpty()) << c.what << filesUnder(folder()).join(",").toStdString();
        // Puts back the flag and the file so the next case fails for its own reason alone. The
        // address route keeps its 503, so that case has to stay last.
        delete popup.data();
        noData = false;
        server.setReply("/files/1", LoopbackHttpServer::Reply{200, "one", {}});
    }
}

TEST_F(CommentsPopup, AnExistingCopyShowsOpenAndDownloadingIgnoresClicks)
{
    // The copy must be there before the popup is opened, as the button's first text depends on it.
    tmp.write("project/CommentsDescription/2/b.docx", "here");
    // Keeps the download of file 1 from finishing, so the button stays in its busy state for the
    // repeated clicks.
    server.setSilent("/files/1");
    open({"a.pdf", "b.docx"}, {"1", "2"});
    QPushButton *present = popup->downloadButton("2");
    EXPECT_EQ(present->text(), QStringLiteral("打开"));
    click(present);
    EXPECT_EQ(opened, QStringList{folder() + "/2/b.docx"});

    QPushButton *b = popup->downloadButton("1");
    click(b);
    EXPECT_EQ(b->text(), QStringLiteral("正在下载"));
    click(b);
    click(b);
    // Row 1 was clicked three times and row 2 once, yet one address request is allowed: row 2
    // opens its copy, and the later clicks on row 1 are ignored.
    EXPECT_EQ(addressRequests, 1);
}

// Brings the three button states together for one picture: file 1 is already on disk, file 2 never
// finishes and file 3 is untouched.
TEST_F(CommentsPopup, ButtonStatesPicture)
{
    tmp.write("project/CommentsDescription/1/a.pdf", "here");
    server.setSilent("/files/2");
    popup = new CommentsDescription(&parent);
    popup->setDescription(QStringLiteral("梁 KL-3 的钢筋间距需复核"));
    popup->setCreator(QStringLiteral("张三"));
    popup->setDate("2024-05-02");
    server.setFile("/files/3", "three", "c.dwg");
    popup->setAttachments({"a.pdf", "b.docx", "c.dwg"}, {"1", "2", "3"});
    popup->show();
    click(popup->downloadButton("2"));
    // Thumbnails are asked for in row order, so waiting for the last row lets the icons above it
    // settle before the picture is taken.
    ASSERT_TRUE(waitUntil([&] { return popup->thumbPicture("3").endsWith("dwg.png"); }));
    EXPECT_EQ(popup->downloadButton("1")->text(), QStringLiteral("打开"));
    EXPECT_EQ(popup->downloadButton("2")->text(), QStringLiteral("正在下载"));
    EXPECT_EQ(popup->downloadButton("3")->text(), QStringLiteral("下载"));
    saveControlShot(popup, "zyvviewer_comment_popup.png");
}

TEST_F(CommentsPopup, HidingCancelsAndDeletesThePartialFile)
{
    LoopbackHttpServer::Reply stalled{200, QByteArray(200000, 'x'), {}};
    // The server stops after 50000 of 200000 bytes, which leaves a partial file on disk for the
    // cancel to remove.
    stalled.stallAfter = 50000;
    server.setReply("/files/1", stalled);
    open({"a.pdf"}, {"1"});
    QPushButton *b = popup->downloadButton("1");
    click(b);
    ASSERT_TRUE(waitUntil([&] {
        const QStringList files = filesUnder(folder());
        // A size above zero matters: the cancel must come after bytes have reached the disk.
        return files.size() == 1 && QFileInfo(folder() + "/" + files.first()).size() > 0;
    }));
    // A press somewhere else in the window.
    QTest::mousePress(&parent, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(b->text(), QStringLiteral("下载"));
    // The popup and the button text are checked at once, but the file may disappear a little
    // later, so this check waits.
    EXPECT_TRUE(waitUntil([&] { return filesUnder(folder()).isEmpty(); }));
}

TEST_F(CommentsPopup, PressesInsideKeepItOutsideAndOnCloseHideIt)
{
    struct Case
    {
        const char *where;
        // A function rather than a pointer, since the popup and its children are new in each case.
        std::function<QWidget *()> target;
        bool staysVisible;
    } cases[] = {
        {"inside", [this]() -> QWidget * { return popup->findChild<QWidget *>("widget_2"); }, true},
        {"close button", [this]() -> QWidget * { return popup->closeButton(); }, false},
        {"outside", [this]() -> QWidget * { return &parent; }, false},
    };
    for (const Case &c : cases) {
        open({"a.pdf"}, {"1"});
        ASSERT_TRUE(CommentsDescription::s_bVisible);
        QWidget *w = c.target();
        const QPoint at = w == &parent ? QPoint(10, 10) : w->rect().center();
        QTest::mousePress(w, Qt::LeftButton, {}, at);
        EXPECT_EQ(popup->isVisible(), c.staysVisible) << c.where;
        // The static flag drops on any of these presses, even the one inside that leaves the popup
        // open. It therefore isn't a copy of isVisible().
        EXPECT_FALSE(CommentsDescription::s_bVisible) << c.where;
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
        EXPECT_EQ(popup->isVisible(), c.staysVisible) << c.where;
        delete popup.data();
    }
}

// Names and ids belong together by position, so two names with one id can't be paired. No row is
// built, not even for the first pair, and no thumbnail work starts.
TEST_F(CommentsPopup, MismatchedListsBuildNoRows)
{
    open({"a.pdf", "b.pdf"}, {"1"});
    EXPECT_EQ(popup->downloadButton("1"), nullptr);
    EXPECT_FALSE(popup->thumbsRunning());
    // Gives a stray request time to reach the server before its absence is checked.
    QTest::qWait(100);
    EXPECT_TRUE(thumbAsked.isEmpty());
}

// The path rules once more, this time through real clicks and downloads. Names "../x", "/abs" and
// "a/b" end up as plain files in their own id's folder; "..", the empty name and the id "1;2"
// write nothing.
TEST_F(CommentsPopup, HostileNamesWriteNothingOutsideTheFolder)
{
    const QVector<QString> names{"../x", "/abs", "a/b", "..", "", "ok.txt"};
    const QVector<QString> ids{"11", "12", "13", "14", "15", "1;2"};
    for (const QString &id : ids)
        server.setFile("/files/" + id, "evil", "e");
    open(names, ids);
    for (const QString &id : ids)
        click(popup->downloadButton(id));
    waitUntil([&] { return filesUnder(folder()).size() >= 3; }, 5000);
    // The three good files may arrive first, so the refused rows get time to do something wrong.
    QTest::qWait(200);
    EXPECT_EQ(filesUnder(folder()), (QStringList{"11/x", "12/abs", "13/b"}));
    // Scans from the top of the temporary folder, where a file that climbed out of the attachment
    // folder would turn up.
    EXPECT_EQ(filesUnder(tmp.path()), (QStringList{"project/CommentsDescription/11/x",
                                                   "project/CommentsDescription/12/abs",
                                                   "project/CommentsDescription/13/b"}));
}

// The address reply may point to a server other than the service. The file must still download
// from there, but the authorization header must stay away from it.
TEST_F(CommentsPopup, AnotherHostNeverSeesTheToken)
{
    LoopbackHttpServer storage;
    storage.setFile("/files/1", "stored", "a.pdf");
    fileHost = &storage;
    open({"a.pdf"}, {"1"});
    click(popup->downloadButton("1"));
    ASSERT_TRUE(waitUntil([&] { return popup->downloadButton("1")->text() == QStringLiteral("打开"); }));
    ASSERT_EQ(storage.requests().size(), 1);
    EXPECT_FALSE(storage.requests().first().hasHeader("Authorization"));
    // The service itself got it with the address request.
    EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray("Bearer tok-123"));
}

// Gives each of six rows a different thumbnail outcome. Row 2 gets a real picture and row 5 bytes
// that aren't one, which falls back to the icon for its type. A failed request (3) or a reply
// without "data" (6) leaves the waiting icon in place.
TEST_F(CommentsPopup, ThumbnailsIconsAndFailures)
{
    server.setFile("/thumbs/2", pngBytes(Qt::red), "2.png");
    server.setFile("/thumbs/5", "not a png", "5.png");
    thumbHandler = [this](const QString &id) {
        if (id == "3")
            return LoopbackHttpServer::Reply{500, "", {}};
        if (id == "2" || id == "5")
            return LoopbackHttpServer::json(QStringLiteral("{\"data\":\"%1thumbs/%2\"}").arg(server.baseUrl(), id).toUtf8());
        if (id == "6")
            return LoopbackHttpServer::json("{\"other\":1}");
        return LoopbackHttpServer::json("{\"data\":\"\"}");
    };
    open({"PLAN.DWG", "b.docx", "c.pdf", "noext", "e.bin", "f.zzz"}, {"1", "2", "3", "4", "5", "6"});
    // The end of the thumbnail work alone isn't enough, so the wait also covers the two rows whose
    // pictures have to be fetched.
    ASSERT_TRUE(waitUntil([&] { return !popup->thumbsRunning() && popup->thumbPicture("2").endsWith("2.png")
                                       && popup->thumbPicture("5").endsWith("file.png"); }));
    const QString dir = QStringLiteral(":/AttachmentIcon/Res/Pic/AttachmentIcon/");
    // One request per row, in row order; a failure on row 3 doesn't stop the rows after it.
    EXPECT_EQ(thumbAsked, (QStringList{"1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(popup->thumbPicture("1"), dir + "dwg.png");
    EXPECT_EQ(popup->thumbPicture("2"), folder() + "/2/2.png");
    EXPECT_EQ(popup->thumbPicture("3"), dir + "wait.png"); // failed request
    EXPECT_EQ(popup->thumbPicture("4"), QString());        // no extension
    EXPECT_EQ(popup->thumbPicture("5"), dir + "file.png"); // a picture that does not load
    EXPECT_EQ(popup->thumbPicture("6"), dir + "wait.png"); // no "data"
    EXPECT_FALSE(popup->thumbLabel("2")->pixmap()->isNull());
    EXPECT_TRUE(popup->thumbLabel("4")->pixmap() == nullptr || popup->thumbLabel("4")->pixmap()->isNull());
}

// Two rows with the same id both get a label, but a lookup by id finds the later one.
TEST_F(CommentsPopup, OneIdOneLabel)
{
    open({"a.pdf", "b.pdf"}, {"1", "1"});
    ASSERT_TRUE(waitUntil([&] { return !popup->thumbsRunning(); }));
    QList<QLabel *> labels;
    // The labels have no other mark to go by, so they are picked out by the thumbnail size of 64 x
    // 64.
    for (QLabel *l : popup->findChildren<QLabel *>())
        if (l->size() == QSize(64, 64))
            labels << l;
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(popup->thumbLabel("1"), labels.last());
}

// Stops the popup while the first thumbnail reply is held back for 400 ms. That reply must not be
// shown, and the second row must never be asked for.
TEST_F(CommentsPopup, AStopHidesTheReplyInFlightAndDeletesAfterTheThread)
{
    LoopbackHttpServer::Reply late = LoopbackHttpServer::json("{\"data\":\"\"}");
    late.delayMs = 400;
    thumbHandler = [late](const QString &) { return late; };
    open({"a.pdf", "b.pdf"}, {"1", "2"});
    QSignalSpy shown(popup.data(), &CommentsDescription::thumbShown);
    ASSERT_TRUE(waitUntil([&] { return thumbAsked.size() == 1; }));
    popup->closeAndDelete();
    // The popup deletes itself later, not inside the call, so the test waits for the QPointer to
    // clear.
    ASSERT_TRUE(waitUntil([&] { return popup.isNull(); }));
    // Longer than the 400 ms delay, so the late reply has had its chance to arrive.
    QTest::qWait(500);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(thumbAsked, QStringList{"1"});
}

// Deletes the popup directly, without hiding or closing it first, while a stalled download and a
// delayed thumbnail request are both under way. The partial file has to go in this case as well.
TEST_F(CommentsPopup, DeletingMidDownloadIsClean)
{
    LoopbackHttpServer::Reply stalled{200, QByteArray(100000, 'y'), {}};
    stalled.stallAfter = 1000;
    server.setReply("/files/1", stalled);
    LoopbackHttpServer::Reply late = LoopbackHttpServer::json("{\"data\":\"\"}");
    late.delayMs = 300;
    thumbHandler = [late](const QString &) { return late; };
    open({"a.pdf"}, {"1"});
    click(popup->downloadButton("1"));
    ASSERT_TRUE(waitUntil([&] { return !filesUnder(folder()).isEmpty(); }));
    delete popup.data();
    EXPECT_TRUE(waitUntil([&] { return filesUnder(folder()).isEmpty(); }));
}

} // namespace
