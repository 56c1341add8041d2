#pragma once
// A new project made from the built template, with the element tables the
// integration data would bring (specialty, element_type,
// floor_element_type), in the Asia/Shanghai time zone.
#include "ProjectFixture.h"

#include <QDate>
#include <QStringList>
#include <QVTModel.h>
#include <functional>

class Sim4DFixture : public ProjectFixture
{
protected:
    void SetUp() override;

    QVTTable table(const QString &name);
    QVTModel model();
    // Adds the element tables to the open project's main model.
    void addElementTables();
    QVTRecord addSpecialty(quint64 id, const QString &name);
    // A top-level type when parentId is 0.
    QVTRecord addElementType(quint64 id, quint64 specialtyId, const QString &name, qint64 code, quint64 parentId = 0);
    void addFloorElementType(qint64 code);
    int count(const QString &tableName, const QString &filter = QString());
    QString ids(const QString &tableName, const QString &filter);
};

// Answers the next modal dialogs (message boxes and others) from a timer:
// each answer gets the dialog and closes it; the texts of the message
// boxes met are kept.
class ModalAnswers
{
public:
    using Answer = std::function<void(QWidget *dialog)>;
    ModalAnswers();
    ~ModalAnswers();
    void push(Answer answer) { m_answers.append(std::move(answer)); }
    // A message box answered with its Yes (or OK) button, or No.
    void yes();
    void no();
    QStringList texts;

private:
    void poll();
    QList<Answer> m_answers;
    class QTimer *m_timer;
};
