#pragma once
// The consult data server: keeps the project's consult model and saves it
// into the project folder as "ConsultTemplate.qvt", like the other models.
// There is no outside consult service to update from or upload to.
#include <QString>
#include <QVTModel.h>

class ConsultForMirelDataServer
{
public:
    static ConsultForMirelDataServer *instance();

    void setModel(const QVTModel &model) { m_model = model; }
    QVTModel model() const { return m_model; }
    // The file the model is saved to.
    static QString filePath();
    bool save(QString *error = nullptr);

private:
    QVTModel m_model;
};
