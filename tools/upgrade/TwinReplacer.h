#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// Walks a program folder breadth-first and moves every "<name>.upgrade" twin
// over "<name>" in one rename, retrying a blocked target with waits between
// the attempts. Symbolic links are neither listed nor followed.
class TwinReplacer
{
public:
    using Wait = std::function<void(int msecs)>;

    static constexpr int kAttemptLimit = 10;
    static constexpr int kRetryWaitMs = 1000;

    explicit TwinReplacer(const QString &programDir, Wait wait = Wait());

    // Walks the whole folder once.
    void run();

    // Base names of the targets that were not replaced, in the order met.
    const QStringList &failures() const { return m_failures; }
    // Paths (relative to the program folder) of the replaced targets, in order.
    const QStringList &replaced() const { return m_replaced; }

    // True for a file name that names a twin: longer than the suffix and
    // ending in ".upgrade" exactly (case-sensitive).
    static bool isTwinName(const QString &fileName);

private:
    void replace(const QString &folder, const QString &twinName);
    bool moveOver(const QString &from, const QString &to) const;

    QString m_root;
    Wait m_wait;
    QStringList m_failures;
    QStringList m_replaced;
};
