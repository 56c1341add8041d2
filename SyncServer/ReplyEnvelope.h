#pragma once
// The services' reply envelope {"code", "message", "data"}. "code" may be a
// JSON number or a numeric text; anything else (no JSON object, no code, a
// code that is not numeric) makes the envelope invalid.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

struct ReplyEnvelope
{
    bool valid = false;
    int code = 0;
    QString message;
    QJsonValue data;

    static ReplyEnvelope parse(const QByteArray &body);
    bool success() const { return valid && code == 0; }
};
