/*
 * Builds an animation text from the bottom up: fileText() puts header() before one actionText()
 * per Action, and that in turn uses flag() and frameText() for its parts. Tests search the
 * finished text for exact bytes to damage, so a changed space, line end or field order can make
 * their patterns miss even where the parser would accept it.
 */
#pragma once
// Writes key-frame texts of 3DS models for tests: keywords in GBK, names
// in UTF-8 (spaces written as "$").
#include "AnimationKeyFrame.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <vector>

namespace animtext {

inline QByteArray gbk(const char *utf8)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(utf8));
}

// The defaults make a valid, enabled top-level action, so a test sets just the fields it is about.
// Ids and times are signed and can carry negative values.
struct Action
{
    QByteArray name = "act";
    qint64 id = 1;
    qint64 pid = 0;
    bool group = false;
    bool enabled = true;
    bool loop = false;
    bool pingPong = false;
    qint64 start = 0;
    qint64 end = 10;
    std::vector<qint64> elements;
    AnimationKeyFrame::Values from = AnimationKeyFrame::identityValues();
    AnimationKeyFrame::Values to = AnimationKeyFrame::identityValues();
};

inline QByteArray flag(bool on)
{
    return on ? "true" : "false";
}

// A given tail replaces both list lines and must end in its own newline, since the closing brace
// follows at once.
inline QByteArray frameText(const AnimationKeyFrame::Values &v, const QByteArray &tail = {})
{
    QByteArray out = "{\n";
    // Nine significant digits bring a float back exactly, so tests can compare values without a
    // tolerance.
    for (float x : v)
        out += QByteArray::number(double(x), 'g', 9) + ' ';
    out += '\n';
    out += tail.isEmpty() ? gbk("参数:") + " 0\n" + gbk("业务名称:") + " 0\n" : tail;
    out += "}\n";
    return out;
}

inline QByteArray actionText(const Action &a)
{
    QByteArray out = gbk("动作:") + ' ' + a.name + "\n{\n";
    out += "ID: " + QByteArray::number(a.id) + "\nPID: " + QByteArray::number(a.pid) + '\n';
    out += gbk("是否组合动作:") + ' ' + flag(a.group) + '\n';
    out += gbk("是否启用:") + ' ' + flag(a.enabled) + '\n';
    out += gbk("是否循环:") + ' ' + flag(a.loop) + '\n';
    out += gbk("是否回放:") + ' ' + flag(a.pingPong) + '\n';
    out += gbk("开始时间:") + ' ' + QByteArray::number(a.start) + '\n';
    out += gbk("结束时间:") + ' ' + QByteArray::number(a.end) + '\n';
    // This list has no count in front; -1 ends it, and an empty list is just " -1".
    out += gbk("关联图元:");
    for (qint64 e : a.elements)
        out += ' ' + QByteArray::number(e);
    out += " -1\n";
    out += gbk("开始帧:") + ' ' + frameText(a.from);
    out += gbk("结束帧:") + ' ' + frameText(a.to);
    out += "}\n";
    return out;
}

inline QByteArray header(int version = 100)
{
    return "Korvan.ZYV.Animation.Export.File\nVersion " + QByteArray::number(version) + '\n';
}

inline QByteArray fileText(const std::vector<Action> &actions, int version = 100)
{
    QByteArray out = header(version);
    for (const Action &a : actions)
        out += actionText(a);
    return out;
}

} // namespace animtext
