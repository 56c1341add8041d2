/*
 * Tests the exchange with an external model editor on two levels. The first tests feed hand-built
 * byte streams to the message reader: append() takes what has arrived, and next() is called until
 * it stops giving messages. The fixture tests then run a fake editor as a child process, steered
 * by environment variables, against a link with its own port and settings file. An edit runs from
 * startEdit() through the editor's report and the reload callback to the replacement of the node's
 * package. Mode and settings must be in place before startEdit(), and an editor still running must
 * be ended with endEdit() before the next edit.
 */
#include <EditorMessageReader.h>
#include <ModelEditorLink.h>

#include <QemtPackage.h>
#include <TempDir.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// QDataStream writes big-endian by default and adds no padding, so a header is 1 + 4 + 4 + 4 + 4 +
// 1 + 1 + 4 = 23 bytes. The short-header case below relies on that length.
QByteArray header(quint32 type, quint32 size)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << quint8(0x40) << quint32(1000) << type << quint32(0) << size << quint8('0') << quint8('0') << quint32(0);
    return b;
}

// Streaming a const char * writes a four-byte length, the text and its terminating null. The
// header's size counts the text and the null but not the length field: for the 24-byte JSON used
// below it says 25, while 29 bytes follow the header.
QByteArray savedMessage(const QByteArray &json)
{
    QByteArray b = header(100, quint32(json.size() + 1));
    QDataStream s(&b, QIODevice::Append);
    s << json.constData();
    return b;
}

TEST(EditorMessageReader, MessagesAreReadWhateverTheirSplitAcrossReads)
{
    // The three messages differ in shape: raw bytes, a length-prefixed string and no payload. Cuts
    // at 0 and at the full size also give the reader an empty read.
    const QByteArray stream = header(7, 3) + "abc" + savedMessage(R"({"filePath":"/a/b.qemt"})") + header(9, 0);
    for (int cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        EditorMessageReader reader;
        QList<EditorMessageReader::Message> got;
        for (const QByteArray &part : {stream.left(cut), stream.mid(cut)}) {
            reader.append(part);
            EditorMessageReader::Message m;
            EditorMessageReader::Status s;
            while ((s = reader.next(m)) == EditorMessageReader::Status::Message)
                got.append(m);
            // s is the status that ended the loop. Both a message cut in the middle and a fully
            // consumed buffer must ask for more bytes; neither may count as refused.
            ASSERT_EQ(s, EditorMessageReader::Status::NeedMore);
        }
        ASSERT_EQ(got.size(), 3);
        EXPECT_EQ(got[0].type, 7u);
        EXPECT_EQ(got[1].type, 100u);
        // The payload comes without the length field and the terminating null that savedMessage()
        // put into the stream.
        EXPECT_EQ(got[1].payload, QByteArray(R"({"filePath":"/a/b.qemt"})"));
        EXPECT_EQ(got[2].type, 9u);
        EXPECT_EQ(reader.pending(), 0);
    }
}

// A flood of small messages in one read is framed in one pass over the
// bytes (cutting each message out of the buffer took minutes for this).
TEST(EditorMessageReader, AFloodOfMessagesIsReadInOnePass)
{
    const QByteArray other = header(7, 2) + "ab";
    const QByteArray saved = savedMessage(R"({"filePath":"/a/b.qemt"})");
    // A chunk of 0 stands for the whole stream at once. Reads of 7 bytes are shorter than the
    // 23-byte header, so each header is spread over at least four of them.
    const struct { const char *name; int messages; int chunk; } cases[] = {
        {"200,000 in one read", 200000, 0},
        {"200,000 in 64 KiB reads", 200000, 64 * 1024},
        {"1000 in 7-byte reads", 1000, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray stream;
        stream.reserve(c.messages * (other.size() + 1));
        // The saved messages sit at i = 999, 1999 and so on, so 200,000 messages hold 200 of them
        // and 1000 messages hold one.
        for (int i = 0; i < c.messages; ++i)
            stream += i % 1000 == 999 ? saved : other;
        EditorMessageReader reader;
        int others = 0, saves = 0;
        const int chunk = c.chunk > 0 ? c.chunk : stream.size();
        for (int at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.mid(at, chunk));
            EditorMessageReader::Message m;
            EditorMessageReader::Status s;
            while ((s = reader.next(m)) == EditorMessageReader::Status::Message)
                ++(m.type == EditorMessageReader::kSavedType ? saves : others);
            ASSERT_EQ(s, EditorMessageReader::Status::NeedMore);
        }
        EXPECT_EQ(saves, c.messages / 1000);
        EXPECT_EQ(others + saves, c.messages);
        EXPECT_EQ(reader.pending(), 0);
    }
}

// The announced size alone decides, since none of these cases carries payload bytes. An ordinary
// message is judged by the size in its header, a saved one by the length field behind it:
// 0x01000000 (16 MiB) is refused, while 0x00010000 (64 KiB) is accepted and waits for its bytes.
TEST(EditorMessageReader, SizesBeyondTheCapAreRefusedBeforeTheBytesArrive)
{
    struct Case
    {
        const char *name;
        // The explicit length 4 in the cases keeps the null bytes, at which the QByteArray
        // constructor would otherwise stop.
        QByteArray bytes;
        EditorMessageReader::Status status;
    } cases[] = {
        {"saved with 16 MiB", header(100, 0) + QByteArray("\x01\x00\x00\x00", 4), EditorMessageReader::Status::Refused},
        {"other with 4 GiB", header(5, 0xFFFFFFF0u), EditorMessageReader::Status::Refused},
        {"saved at the cap", header(100, 0) + QByteArray("\x00\x01\x00\x00", 4), EditorMessageReader::Status::NeedMore},
        {"null byte string", header(100, 0) + QByteArray("\xFF\xFF\xFF\xFF", 4), EditorMessageReader::Status::Message},
        {"short header", header(100, 0).left(22), EditorMessageReader::Status::NeedMore},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditorMessageReader reader;
        reader.append(c.bytes);
        EditorMessageReader::Message m;
        EXPECT_EQ(reader.next(m), c.status);
        if (c.status == EditorMessageReader::Status::Refused) {
            // Refusing also drops what was buffered, so nothing is pending although bytes were
            // appended.
            EXPECT_EQ(reader.pending(), 0);
        }
        if (c.status == EditorMessageReader::Status::Message) {
            // QDataStream marks a null byte array with the length 0xFFFFFFFF. It is therefore a
            // complete message with an empty payload, not a 4 GiB one beyond the cap.
            EXPECT_TRUE(m.payload.isEmpty());
        }
    }
}

TEST(ModelEditorLinkVersion, DottedNumbersCompareByPart)
{
    struct Case
    {
        const char *version;
        bool accepted;
    } cases[] = {{"1.8.0.0", true},   {"1.10.0.0", true}, {"1.7.9.9", false}, {"1.8", true},
                 {"2", true},         {"1.8.0.1", true},  {"", false},        {"1.7.99", false},
                 {"1.8.0.0.1", true}, {"x.9", false}};
    for (const Case &c : cases)
        EXPECT_EQ(ModelEditorLink::versionAtLeast(QLatin1String(c.version), QLatin1String("1.8.0.0")), c.accepted)
            << c.version;
}

// Port 0 lets the system choose. The server closes on return, which leaves the port for the fake
// editor and the link to use.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

const QByteArray kManifest = R"({"modelNumber": 1, "elements": [], "properties": ["TVR"], "files": ["a.qbp"]})";

// Each test gets its own folder, package, settings file and port. The informer and reloader only
// record their calls, so a test reads the outcome from messages and reloaded; reloadResult is what
// the scene answers to a load.
class ModelEditorLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.path() + QStringLiteral("/Node Model");
        QDir().mkpath(folder);
        qemt = folder + QStringLiteral("/m.qemt");
        ASSERT_TRUE(testsupport::writeQemtPackage(qemt, {{"manifest.json", kManifest}, {"a.qbp", "handed"}}));
        // Kept so that the failing edits can show that the package is still byte for byte the
        // same.
        original = read(qemt);
        configure(QStringLiteral(FAKE_EDITOR_DIR), QStringLiteral("1.8.0.0"));
        port = freePort();
        qputenv("FAKE_EDITOR_PORT", QByteArray::number(port));
        qputenv("FAKE_EDITOR_OUT", folder.toUtf8());
        link.setPort(port);
        link.setSettingsFile(settingsFile);
        link.setTiming({2000, 100, 150}); // an editor slow to start on a busy machine
        link.setInformer([this](const QString &t) { messages.append(t); });
        link.setReloader([this](const QString &p) {
            reloaded.append(p);
            return reloadResult;
        });
    }
    // Ends the edit while messages and reloaded still exist. They are declared after link and so
    // are destroyed before it, and the link's callbacks append to them.
    void TearDown() override { link.endEdit(); }

    void configure(const QString &path, const QString &version)
    {
        QSettings s(settingsFile, QSettings::IniFormat);
        // Clearing first matters for a null path: its key is then really absent, not left over
        // from an earlier configure().
        s.clear();
        if (!path.isNull())
            s.setValue(QStringLiteral("1.2/Path"), path);
        s.setValue(QStringLiteral("1.2/Version"), version);
    }
    static void mode(const char *m) { qputenv("FAKE_EDITOR_MODE", m); }
    static QByteArray read(const QString &path)
    {
        // A file that cannot be opened reads as empty, the same as an empty file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList arguments() const
    {
        // The fake editor leaves its arguments in this file, one to a line, so an argument with a
        // blank stays in one piece.
        return QString::fromUtf8(read(folder + QStringLiteral("/arguments.txt"))).split(QLatin1Char('\n'));
    }
    bool waitForMessage() { return QTest::qWaitFor([this] { return !messages.isEmpty(); }, 10000); }

    TempDir dir;
    // settingsFile is initialized from dir, so dir has to be declared before it.
    QString folder, qemt, settingsFile = dir.file(QStringLiteral("tovaro.ini"));
    QByteArray original;
    quint16 port = 0;
    ModelEditorLink link;
    QStringList messages, reloaded;
    bool reloadResult = true;
};

TEST_F(ModelEditorLinkTest, SavedPackageIsLoadedAndReplacesTheNodeModelFile)
{
    for (const char *m : {"saved", "split"}) {
        SCOPED_TRACE(m);
        mode(m);
        // The previous pass replaced this file with the edited package, so each pass starts from a
        // fresh one.
        QFile::remove(qemt);
        ASSERT_TRUE(testsupport::writeQemtPackage(qemt, {{"manifest.json", kManifest}, {"a.qbp", "handed"}}));
        QSignalSpy loaded(&link, &ModelEditorLink::sigEditedModelLoaded);
        ASSERT_TRUE(link.startEdit(qemt, folder)) << messages.join(' ').toStdString();
        ASSERT_TRUE(loaded.wait(10000)) << messages.join(' ').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();

        // One argument each, the folder with its blank included.
        const QStringList args = arguments();
        ASSERT_EQ(args.size(), 8);
        EXPECT_EQ(args.mid(0, 1), QStringList{"-qbp"});
        EXPECT_TRUE(QFile::exists(args[1] + QStringLiteral(".qbp")));
        EXPECT_EQ(read(args[1] + QStringLiteral(".qbp")), QByteArray("handed"));
        // The editor is given the path of the handed file without its .qbp suffix. The file itself
        // holds a.qbp as unpacked from the package.
        EXPECT_EQ(args[1] + QStringLiteral(".qbp"), link.handedPackagePath());
        EXPECT_EQ(args.mid(2, 3), (QStringList{"-startFrom", "orvendi", "-qemtName"}));
        const QString edited = folder + QLatin1Char('/') + args[5] + QStringLiteral(".qemt");
        EXPECT_EQ(link.editedPackagePath(), edited);
        EXPECT_EQ(reloaded, QStringList{edited});
        EXPECT_EQ(loaded.at(0).at(0).toString(), edited);
        EXPECT_EQ(read(qemt), QByteArray("edited package"));

        // The editor is still there: a second edit is refused and starts nothing.
        QFile::remove(qemt);
        // With a valid package back in place, the refusal can only come from the editor that is
        // still running. The unchanged process pointer shows that no second one was started.
        ASSERT_TRUE(testsupport::writeQemtPackage(qemt, {{"manifest.json", kManifest}, {"a.qbp", "handed"}}));
        QProcess *editor = link.editorProcess();
        EXPECT_FALSE(link.startEdit(qemt, folder));
        EXPECT_EQ(messages, QStringList{"TOVAro已打开，请关闭TOVAro重试！"});
        EXPECT_EQ(link.editorProcess(), editor);
        link.endEdit();
        messages.clear();
        reloaded.clear();
    }
}

// Whatever is wrong with the report, the outcome is the same: one message, no call of the reloader
// and an untouched package.
TEST_F(ModelEditorLinkTest, ReportsNotFromTheStartedEditorOrItsPackageAreRefused)
{
    for (const char *m : {"elsewhere", "symlink", "oversize", "badtoken"}) {
        SCOPED_TRACE(m);
        mode(m);
        ASSERT_TRUE(link.startEdit(qemt, folder));
        ASSERT_TRUE(waitForMessage());
        EXPECT_EQ(messages, QStringList{"载入模型失败！"});
        EXPECT_TRUE(reloaded.isEmpty());
        EXPECT_EQ(read(qemt), original);
        link.endEdit();
        messages.clear();
    }
}

// The reloader is called once and fails. The node's file must therefore be replaced only after a
// successful load, or it would already hold the edited package here.
TEST_F(ModelEditorLinkTest, AModelTheSceneCannotLoadKeepsTheNodeModelFile)
{
    mode("saved");
    reloadResult = false;
    ASSERT_TRUE(link.startEdit(qemt, folder));
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(messages, QStringList{"载入模型失败！"});
    EXPECT_EQ(reloaded.size(), 1);
    EXPECT_EQ(read(qemt), original);
}

TEST_F(ModelEditorLinkTest, EditorKilledMidMessageEndsTheEditWithoutALoad)
{
    mode("half");
    QSignalSpy ended(&link, &ModelEditorLink::sigEditorEnded);
    ASSERT_TRUE(link.startEdit(qemt, folder));
    // Runs the event loop for a while, so that the editor can send its part of the message before
    // it is killed.
    QTest::qWait(200);
    link.editorProcess()->kill();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(reloaded.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(link.editedPackagePath().isEmpty());
    EXPECT_EQ(read(qemt), original);

    // The next edit starts afresh.
    mode("saved");
    // No endEdit() comes before this edit: the end of the process alone has to clear the state
    // that would refuse it.
    QSignalSpy loaded(&link, &ModelEditorLink::sigEditedModelLoaded);
    ASSERT_TRUE(link.startEdit(qemt, folder)) << messages.join(' ').toStdString();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(read(qemt), QByteArray("edited package"));
}

// Here the editor runs and the package is held as well. The message names the model file and not
// the running editor, so the check for a held package comes first.
TEST_F(ModelEditorLinkTest, HeldPackageRefusesANewEdit)
{
    mode("lock");
    ASSERT_TRUE(link.startEdit(qemt, folder));
    ASSERT_TRUE(QTest::qWaitFor([this] { return link.isModelBeingEdited(); }, 10000));
    QProcess *editor = link.editorProcess();
    EXPECT_FALSE(link.startEdit(qemt, folder));
    EXPECT_EQ(messages, QStringList{"模型文件已打开，请关闭TOVAro重试！"});
    EXPECT_EQ(link.editorProcess(), editor);
}

// startEdit() itself returns false in each case, even when the editor starts but never answers, so
// it waits for the connection before it returns.
TEST_F(ModelEditorLinkTest, MissingOrOldOrAbsentEditorIsReported)
{
    const QString empty = dir.file(QStringLiteral("empty"));
    QDir().mkpath(empty);
    struct Case
    {
        const char *name;
        QString path, version;
        bool wrongPort;
        const char *message;
    } cases[] = {
        {"no folder", QString(), "1.9", false, "请先安装TovAro软件！"},
        {"old version", QStringLiteral(FAKE_EDITOR_DIR), "1.7.9.9", false,
         "此TovAro软件版本不支持模型编辑，请使用最新TovAro版本！"},
        {"no program in the folder", empty, "1.8.0.0", false, "TOVAro启动失败！"},
        {"relative folder", QStringLiteral("."), "1.8.0.0", false, "TOVAro启动失败！"},
        {"never answers", QStringLiteral(FAKE_EDITOR_DIR), "1.8.0.0", true, "编辑模型失败！"},
    };
    mode("saved");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.path, c.version);
        link.setTiming({2000, 50, 5});
        // In the last case the editor is given a port other than the one the link uses, so the two
        // never meet.
        qputenv("FAKE_EDITOR_PORT", QByteArray::number(c.wrongPort ? freePort() : port));
        EXPECT_FALSE(link.startEdit(qemt, folder));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(link.editedPackagePath().isEmpty());
        link.endEdit();
        messages.clear();
    }

    // A package that gives the editor nothing to open starts nothing.
    configure(QStringLiteral(FAKE_EDITOR_DIR), QStringLiteral("1.8.0.0"));
    // Undoes the wrong port of the last case, so that the broken package is the only reason left
    // for the failure.
    qputenv("FAKE_EDITOR_PORT", QByteArray::number(port));
    const QString broken = dir.write(QStringLiteral("Node Model/broken.qemt"), "not a package");
    EXPECT_FALSE(link.startEdit(broken, folder));
    EXPECT_EQ(messages, QStringList{"编辑模型失败！"});
    EXPECT_EQ(link.editorProcess(), nullptr);
}

} // namespace
