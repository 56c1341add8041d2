#pragma once
#include "EditorMessageReader.h"

#include <QObject>
#include <QString>

#include <functional>

class QProcess;
class QTcpSocket;

// The link to the outside model editor: hands it a copy of the node
// model's package, waits for its "saved" messages on a local connection and
// has the edited package loaded in place of the model.
//
// The editor is the program "AppTovaro" in the folder named by "Path" (group
// "1.2" of the settings, in place of the Windows registry key), started
// with an argument list and without elevation. Only the process started
// last is listened to: its command line carries a token that each message
// must echo, and the package it reports must be the expected one.
class ModelEditorLink : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 5555;
    static const char *const kMinimumVersion; // "1.8.0.0"

    struct Timing
    {
        int connectWaitMs = 30000;
        int retryDelayMs = 2000;
        int tries = 10;
    };

    explicit ModelEditorLink(QObject *parent = nullptr);
    // Ends a running editor.
    ~ModelEditorLink() override;

    void setPort(quint16 port) { m_port = port; }
    void setTiming(const Timing &timing) { m_timing = timing; }
    // The settings file (INI) to read "1.2/Path" and "1.2/Version" from;
    // empty: the user's settings of "Korvan"/"TOVARO".
    void setSettingsFile(const QString &path) { m_settingsFile = path; }
    // Shows a message to the user (default: the information box).
    void setInformer(std::function<void(const QString &)> inform) { m_inform = std::move(inform); }
    // Replaces the model in the scene by the package; false when it could
    // not be loaded (the old model stays).
    void setReloader(std::function<bool(const QString &package)> reload) { m_reload = std::move(reload); }

    // Starts an edit of the package; false when refused or failed (the
    // reason was shown).
    bool startEdit(const QString &nodeModelQemtPath, const QString &nodeModelFolder);
    // The package handed to the editor is held by another program.
    bool isModelBeingEdited() const;
    // Ends the editor and forgets both packages.
    void endEdit();

    QString handedPackagePath() const { return m_handedPath; }
    // Where the edited package is expected; the value for the animation's
    // record once the editor saved.
    QString editedPackagePath() const { return m_editedPath; }
    QProcess *editorProcess() const { return m_process; }
    bool isConnected() const;

    // Dotted versions compared number by number; missing parts count as 0.
    static bool versionAtLeast(const QString &version, const QString &minimum);

signals:
    // The edited package was loaded and replaced the node-model file.
    void sigEditedModelLoaded(const QString &package);
    // The editor's process ended.
    void sigEditorEnded();

private slots:
    void slotWorkerReceiveData();

private:
    bool connectWithEvents(int timeoutMs);
    void handleSaved(const QByteArray &payload);
    void editorFinished();
    bool replaceNodeModelFile(QString *error) const;
    void inform(const QString &text) const;

    quint16 m_port = kDefaultPort;
    Timing m_timing;
    QString m_settingsFile;
    std::function<void(const QString &)> m_inform;
    std::function<bool(const QString &)> m_reload;

    QString m_nodeModelQemt;
    QString m_expectedFolder;
    QString m_handedPath;
    QString m_editedPath;
    QString m_token;
    bool m_saved = false;
    QTcpSocket *m_socket = nullptr;
    QProcess *m_process = nullptr;
    EditorMessageReader m_reader;
};
