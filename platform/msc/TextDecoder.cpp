/*
 * Converts session text to UTF-8 and checks it strictly. codecFor() maps the accepted encoding
 * names to a Qt codec, or null, and both isSupported() and toUtf8() rest on it. toUtf8() writes
 * its result only after the bytes have decoded without errors and encoded back to themselves.
 */
#include "TextDecoder.h"

#include <QString>
#include <QTextCodec>

#include <cstring>

namespace msc {

namespace {

QTextCodec *codecFor(const std::string &encoding)
{
    const QByteArray name = QByteArray::fromStdString(encoding).toLower();
    if (name == "utf8" || name == "utf-8")
        return QTextCodec::codecForName("UTF-8");
    if (name == "gb2312" || name == "gbk" || name == "gb18030" || name == "cp936")
        return QTextCodec::codecForName("GB18030");
    return nullptr;
}

} // namespace

bool TextDecoder::isSupported(const std::string &encoding)
{
    return codecFor(encoding) != nullptr;
}

bool TextDecoder::toUtf8(const std::string &encoding, const char *bytes, std::size_t length,
                         std::string &utf8)
{
    QTextCodec *codec = codecFor(encoding);
    // A byte order mark is no text; the round trip below would not give it back.
    if (codec && codec->name() == "UTF-8" && bytes && length >= 3
        && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        length -= 3;
    }
    // The null test on bytes must come before memchr; the length bound keeps the casts to int
    // below exact.
    if (!codec || !bytes || length > static_cast<std::size_t>(INT32_MAX)
        || std::memchr(bytes, '\0', length) != nullptr)
        return false;
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes, static_cast<int>(length), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    // Some codecs drop a cut-off last character silently: valid text encodes
    // back to the same bytes.
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    // IgnoreHeader keeps the encoder from writing a byte order mark, which would make this
    // comparison fail.
    if (codec->fromUnicode(text.constData(), text.size(), &back)
        != QByteArray::fromRawData(bytes, static_cast<int>(length)))
        return false;
    utf8 = text.toStdString();
    return true;
}

bool TextDecoder::hasSpeakableText(const std::string &utf8)
{
    const QString text = QString::fromStdString(utf8);
    for (const QChar c : text) {
        // Symbols are not punctuation here: "..." gives false, "+" gives true.
        if (!c.isSpace() && !c.isPunct())
            return true;
    }
    return false;
}

} // namespace msc
