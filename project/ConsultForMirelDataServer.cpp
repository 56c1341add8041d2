/*
 * Holds one model for the whole process and writes it through saveModelFiles under a fixed name.
 */
#include "ConsultForMirelDataServer.h"

#include "ModelFiles.h"

#include <Global.h>

ConsultForMirelDataServer *ConsultForMirelDataServer::instance()
{
    static ConsultForMirelDataServer server;
    return &server;
}

QString ConsultForMirelDataServer::filePath()
{
    return Singleton<Global>::instance()->projectAppDir + QStringLiteral("ConsultTemplate.qvt");
}

bool ConsultForMirelDataServer::save(QString *error)
{
    // Without a model no file is written, which counts as success.
    if (m_model.isNull())
        return true;
    return saveModelFiles({ModelFile{m_model, filePath()}}, error);
}
