/*
 * Turns a reply body into an envelope, setting valid only after the code has been read. Each early
 * return therefore leaves valid false, and success() fails although code may be 0.
 */
#include "ReplyEnvelope.h"

#include <QJsonDocument>
#include <QJsonObject>

ReplyEnvelope ReplyEnvelope::parse(const QByteArray &body)
{
    ReplyEnvelope envelope;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return envelope;
    const QJsonObject object = doc.object();
    const QJsonValue code = object.value(QStringLiteral("code"));
    if (code.isDouble()) {
        const double value = code.toDouble();
        // A code with a fraction is refused: 1.5 becomes 1 as an int, and the two differ.
        if (value != static_cast<double>(static_cast<int>(value)))
            return envelope;
        envelope.code = static_cast<int>(value);
    } else if (code.isString()) {
        bool ok = false;
        envelope.code = code.toString().trimmed().toInt(&ok);
        if (!ok)
            return envelope;
    } else {
        return envelope;
    }
    envelope.valid = true;
    envelope.message = object.value(QStringLiteral("message")).toString();
    envelope.data = object.value(QStringLiteral("data"));
    return envelope;
}
