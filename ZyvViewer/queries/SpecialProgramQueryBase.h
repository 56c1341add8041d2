#pragma once
// A special-programme query: one condition text, the hits of its last run,
// and a run that reports its progress as a fraction.
#include <QList>
#include <QString>

#include <functional>

class SpecialProgramQueryBase
{
public:
    using Progress = std::function<void(double)>;

    SpecialProgramQueryBase() = default;
    // Virtual so that the window may own its queries through the base.
    virtual ~SpecialProgramQueryBase() = default;
    SpecialProgramQueryBase(const SpecialProgramQueryBase &) = delete;
    SpecialProgramQueryBase &operator=(const SpecialProgramQueryBase &) = delete;

    // Caption template; "%1" stands for the condition.
    virtual QString name() const = 0;
    virtual bool needsCondition() const = 0;
    // 1: a real number.
    virtual int conditionType() const { return 1; }
    virtual int conditionDecimals() const { return 1; }
    // Runs on the current model; an empty callback is never called.
    virtual QList<quint64> query(Progress progress) = 0;

    QString condition() const { return m_condition; }
    void setCondition(const QString &condition) { m_condition = condition; }

protected:
    QString m_condition;
    QList<quint64> m_result;
};
