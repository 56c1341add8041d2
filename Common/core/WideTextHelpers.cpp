/*
 * Joins, tests and names paths held as wide strings, creates and removes temporary files and
 * folders, and formats text into buffers the caller supplies. Path work is converted to QString
 * with "/" separators, done through Qt, and converted back. Failure is reported by the return
 * value alone: an empty string, false or -1. Both wide formatters go through one shared routine,
 * so they treat errors alike.
 */
#include "WideTextHelpers.h"

#include "IdHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace GlobalUtils {

namespace {

// Counts the terminating null as well, which leaves 259 characters for the path itself.
const size_t kMaxPath = 260;

bool isSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

QString toQ(const std::wstring &s)
{
    return QString::fromStdWString(s).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

std::wstring withSeparator(const QString &folder)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f.toStdWString();
}

int vformat(wchar_t *buffer, size_t size, const wchar_t *format, va_list args)
{
    if (!buffer || !format || size == 0)
        return -1;
    // Unlike vsnprintf, vswprintf returns a negative value when the text does not fit. The buffer
    // content is then not dependable, so it is made an empty text.
    const int n = std::vswprintf(buffer, size, format, args);
    if (n < 0)
        buffer[0] = L'\0';
    return n < 0 ? -1 : n;
}

} // namespace

std::wstring joinPath(const std::wstring &a, const std::wstring &b)
{
    // 257 characters still leave room for a separator, one character of b and the null: 257 + 1 +
    // 1 + 1 = 260.
    if (a.size() > 257)
        return std::wstring();
    std::wstring out = a;
    if (out.empty() || !isSeparator(out.back()))
        out += L'/';
    // Drops one leading separator of b, no more: "/tmp" and "/x" give "/tmp/x". An empty a gives a
    // path from the root, "" and "x" becoming "/x".
    out += (!b.empty() && isSeparator(b.front())) ? b.substr(1) : b;
    if (out.size() + 1 > kMaxPath)
        return std::wstring();
    return out;
}

int createTempFile(std::wstring &path)
{
    // mkstemp replaces the X characters in place, so the pattern must be writable and holds the
    // real name afterwards. The caller has to close the descriptor and remove the file.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        path.clear();
        return -1;
    }
    path = QFile::decodeName(pattern).toStdWString();
    return fd;
}

bool removeFolderTree(const std::wstring &folder)
{
    const QString root = toQ(folder);
    const QFileInfo rootInfo(root);
    // isDir() follows links, so the link test is needed to keep a linked folder's content
    // untouched.
    if (rootInfo.isSymLink() || !rootInfo.isDir())
        return false;
    // Hidden and system entries, broken links among them, must be listed too: one left behind
    // would make the final rmdir fail.
    const QFileInfoList entries =
        QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeFolderTree(entry.filePath().toStdWString());
        else
            QFile::remove(entry.filePath());
    }
    // rmdir takes empty folders only, so a failed removal further down shows up here as false.
    return QDir().rmdir(root);
}

bool pathExists(const std::wstring &path)
{
    return !path.empty() && QFileInfo::exists(toQ(path));
}

bool isListableFolder(const std::wstring &path)
{
    const QFileInfo info(toQ(path));
    // On a folder the execute right is what allows its entries to be reached.
    return !path.empty() && info.isDir() && info.isReadable() && info.isExecutable();
}

std::wstring programFolder()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? std::wstring() : withSeparator(dir);
}

std::wstring fileNamePart(const std::wstring &path)
{
    // A path that ends in a separator gives "": "a/b/" has nothing after its last one.
    const size_t cut = path.find_last_of(L"/\\");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring tempFolder()
{
    return withSeparator(QDir::tempPath());
}

std::wstring createUniqueTempFolder()
{
    const std::wstring path = joinPath(tempFolder(), std::to_wstring(newId64()));
    // mkdir fails on an existing folder, so a folder already there is never handed out as new.
    if (path.empty() || !QDir().mkdir(toQ(path)))
        return std::wstring();
    return path;
}

std::wstring uniqueTempPath()
{
    wchar_t buffer[kMaxPath];
    if (formatWideText(buffer, kMaxPath, L"%ls/%llu", QDir::tempPath().toStdWString().c_str(),
                       static_cast<unsigned long long>(newId64()))
        < 0)
        return std::wstring();
    return buffer;
}

bool endsWith(const std::wstring &text, const std::wstring &part)
{
    // The size test must come first, or the subtraction would wrap around. An empty part matches
    // every text.
    return part.size() <= text.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
}

bool startsWith(const std::wstring &text, const std::wstring &part)
{
    return part.size() <= text.size() && text.compare(0, part.size(), part) == 0;
}

int formatWideText(wchar_t *buffer, size_t size, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vformat(buffer, size, format, args);
    va_end(args);
    return n;
}

int formatWideTextN(wchar_t *buffer, size_t size, size_t maxCount, const wchar_t *format, ...)
{
    va_list args;
    va_start(args, format);
    // With maxCount 5 and size 10 the limit is 6, five characters and the null. A longer text is
    // an error and is not cut.
    const size_t limit = maxCount + 1 < size ? maxCount + 1 : size;
    const int n = vformat(buffer, limit, format, args);
    va_end(args);
    return n;
}

int formatNarrowText(char *buffer, const char *format, ...)
{
    if (!buffer || !format)
        return -1;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, kNarrowTextBuffer, format, args);
    va_end(args);
    // vsnprintf returns the length the text needs, so 64 or more means it was cut. The buffer then
    // holds the first 63 characters although -1 is returned.
    if (n < 0 || size_t(n) >= kNarrowTextBuffer)
        return -1;
    return n;
}

} // namespace GlobalUtils
