// Plays the outside model editor for the link's tests. It takes the
// editor's command line, listens on 127.0.0.1 at FAKE_EDITOR_PORT and, once
// connected, behaves as FAKE_EDITOR_MODE says:
//   saved      writes <FAKE_EDITOR_OUT>/<qemtName>.qemt and reports it
//   split      the same, the message in three writes with pauses
//   elsewhere  writes the package into <FAKE_EDITOR_OUT>/other/ and reports that
//   symlink    writes the package into <FAKE_EDITOR_OUT>/other/ and reports a
//              link to it where the package belongs
//   oversize   announces a 16 MiB byte string
//   badtoken   reports the package with another token
//   half       sends half a message and waits
//   lock       holds a lock on the handed package, sends nothing
// The arguments go to <FAKE_EDITOR_OUT>/arguments.txt, one a line.
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray header(quint32 type, quint32 size)
{
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s << quint8(0x40) << quint32(1000) << type << quint32(0) << size << quint8('0') << quint8('0') << quint32(0);
    return b;
}

QByteArray saved(const QString &path, const QString &token)
{
    QJsonObject o;
    o.insert(QStringLiteral("filePath"), path);
    o.insert(QStringLiteral("token"), token);
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QByteArray b = header(100, quint32(json.size() + 1));
    QDataStream s(&b, QIODevice::Append);
    s << json.constData(); // the byte string counts the terminating zero
    return b;
}

QString argument(const QStringList &args, const QString &name)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString out = qEnvironmentVariable("FAKE_EDITOR_OUT");
    const QString mode = qEnvironmentVariable("FAKE_EDITOR_MODE");
    const quint16 port = quint16(qEnvironmentVariableIntValue("FAKE_EDITOR_PORT"));
    writeFile(out + QStringLiteral("/arguments.txt"), args.join(QLatin1Char('\n')).toUtf8());

    const QString name = argument(args, QStringLiteral("-qemtName")) + QStringLiteral(".qemt");
    const QString token = argument(args, QStringLiteral("-linkToken"));
    int lockFd = -1;
    if (mode == QLatin1String("lock")) {
        QFile handed(argument(args, QStringLiteral("-qbp")) + QStringLiteral(".qbp"));
        if (handed.open(QIODevice::ReadOnly)) {
            lockFd = dup(handed.handle());
            flock(lockFd, LOCK_EX);
        }
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, port))
        return 3;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *peer = server.nextPendingConnection();
        QString path = out + QLatin1Char('/') + name;
        if (mode == QLatin1String("elsewhere") || mode == QLatin1String("symlink"))
            path = out + QStringLiteral("/other/") + name;
        if (mode != QLatin1String("lock"))
            writeFile(path, "edited package");
        if (mode == QLatin1String("symlink")) {
            const QString link = out + QLatin1Char('/') + name;
            QFile::link(path, link);
            path = link;
        }
        QByteArray message;
        if (mode == QLatin1String("oversize"))
            message = header(100, 0) + QByteArray("\x01\x00\x00\x00", 4) + QByteArray(64, 'x');
        else if (mode == QLatin1String("badtoken"))
            message = saved(path, QStringLiteral("not-the-token"));
        else if (mode != QLatin1String("lock"))
            message = header(7, 3) + "abc" + saved(path, token); // another message first
        if (mode == QLatin1String("half")) {
            peer->write(message.left(message.size() / 2));
            peer->flush();
            return;
        }
        if (mode == QLatin1String("split")) {
            for (const QByteArray &part : {message.left(10), message.mid(10, 20), message.mid(30)}) {
                peer->write(part);
                peer->flush();
                peer->waitForBytesWritten(1000);
                QThread::msleep(150);
            }
            return;
        }
        peer->write(message);
        peer->flush();
    });
    return app.exec();
}
