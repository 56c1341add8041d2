#pragma once
// The upgrade check: a client-credentials token from the account service,
// the newest release folder of the product in the document cloud, a
// numerical comparison with the program's version and, when the program is
// older, the release downloaded beside the installed files with ".upgrade"
// appended, then the upgrade tool started.
//
// The service settings come from the product configuration ("ORVENDI.xml":
// UpgradeAccountService, UpgradeDocumentService, UpgradeAuthorization,
// UpgradeDocumentSpace). Without an account service the check is skipped.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QUrl>

struct UpgradeSettings {
    QUrl accountService;
    QUrl documentService;
    // The ready token-request authorization ("Basic ...").
    QByteArray authorization;
    QString documentSpace;

    bool configured() const { return accountService.isValid() && !accountService.isEmpty(); }
    static UpgradeSettings fromFile(const QString &productConfigPath);
};

class VersionMaganer
{
public:
    static VersionMaganer *instance();
    VersionMaganer();

    // True when the upgrade tool was started (the caller then ends).
    bool checkForUpgrade();
    // Downloads one cloud folder tree into the local folder; clears ok on
    // failure. A tree deeper than kMaxFolderDepth or with more than
    // kMaxListings folders is refused: a service could list folders for ever.
    void downloadFolder(const QString &localFolder, const QUrl &listingUrl, bool &ok);

    static const int kMaxFolderDepth = 16;
    static const int kMaxListings = 500;

    // -1, 0 or 1 comparing dotted numbers part by part ("1.0.0.10" > "1.0.0.9");
    // missing parts count as 0. ok false when either is not such a version.
    static int compareVersions(const QString &a, const QString &b, bool *ok = nullptr);
    // Only https, or http to this computer, is accepted for downloads.
    static bool isAcceptedUrl(const QUrl &url);

    QString instructionText() const { return m_instruction; }

    // Defaults: the product configuration, the program's version and folder,
    // and the upgrade tool beside the program; a tool starter that starts
    // the program detached. Tests replace them.
    void setSettings(const UpgradeSettings &settings) { m_settings = settings; m_settingsSet = true; }
    void setProgramVersion(const QString &version) { m_version = version; }
    void setProgramFolder(const QString &folder) { m_folder = folder; }
    void setToolStarter(bool (*starter)(const QString &program)) { m_starter = starter; }
    void setShowInstruction(bool show) { m_showInstruction = show; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    struct Reply {
        bool ok = false;
        QByteArray body;
    };
    // Through the program's HTTP client; the body goes to the sink when given.
    Reply request(const QUrl &url, bool post, const QByteArray &authorization, QIODevice *sink = nullptr);
    void downloadTree(const QString &localFolder, const QUrl &listingUrl, bool &ok, int depth);
    QUrl documentUrl(const QString &path, const QString &query) const;
    QUrl listingUrl(const QString &fileId) const;
    QUrl fileUrl(const QString &fileId) const;

    UpgradeSettings m_settings;
    bool m_settingsSet = false;
    QString m_version;
    QString m_folder;
    QByteArray m_bearer;
    QString m_instruction;
    bool (*m_starter)(const QString &program) = nullptr;
    bool m_showInstruction = true;
    int m_timeoutMs = 30000;
    int m_listings = 0;
};
