#pragma once
// Binding of the project-file bridge library: loaded from a given folder by
// absolute path, every export resolved by name at each call.
#include "ProjectTaskData.h"

#include <QByteArray>
#include <QString>

#include <map>

class QLibrary;

class MSProjectLibrary
{
public:
    // Loads folder + fileName() and calls its Initialize.
    explicit MSProjectLibrary(const QString &folder);
    ~MSProjectLibrary();
    MSProjectLibrary(const MSProjectLibrary &) = delete;
    MSProjectLibrary &operator=(const MSProjectLibrary &) = delete;

    static QString fileName();
    bool isLoaded() const;

    void load();
    // Finalize, then release; without Finalize the library stays loaded.
    void unload();
    // The other form: Finalize's result (0 when missing), library kept.
    int unloadResult();

    // 4 when the library or the export is missing.
    int GetProject(const QByteArray &path, int timeColumn, ProjectTaskData *data);
    int OpenProject(const QByteArray &path, bool flag);
    // 0 when missing.
    int openProject(const QByteArray &path);
    QByteArray getProjectString(quint64 handle, int kind);
    int EditProject(quint64 handle, int a, int b, int c, quint64 d, quint64 e);
    int BatchEditProject(quint64 handle, int kind, const std::map<int32_t, std::map<int32_t, char *>> &values,
                         quint64 extra);

    // Frees what GetProject handed out.
    static void releaseTaskData(ProjectTaskData *data);

private:
    void *resolve(const char *name) const;

    QString m_path;
    QLibrary *m_library = nullptr;
};
