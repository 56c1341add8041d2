#pragma once
// The resource curve over the quantity fixture: two tasks whose elements
// reach resources through bill relations, bill items, norm items, budget
// usages and mixtures (one of them cyclic); modal dialogs answered, prompts
// kept, save-file questions answered.
#include "../SeriesFixture.h"

#include <Sim4DFixture.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

#include "ChartRecords.h"

class ResCurveFixture : public quantitytest::SeriesFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    QVTRecord namedResource(quint64 id, int type, double price, const QString &code, const QString &name);
    // Elements 7 (bill 11, V 10) in task 1 and 8 (bill 12, V 5) in task 2;
    // bill 11 uses R1 and the mixture R2 (components R7, R12; R12 mixes R2
    // back), bill 12 uses R3 (R1's code and name at another price) and R1.
    void resourceChain();

    std::unique_ptr<ModalAnswers> answers;
    QString saveAnswer;
    QStringList saveQuestions;
    QTemporaryDir commonDir;
};
