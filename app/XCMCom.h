#pragma once
// The message-push client. The push service's client component is not
// installed on this system: the client says so once and does nothing, and
// the four event handlers only write the event to standard output.
#include <string>

class XCMCom
{
public:
    XCMCom(const std::string &productCode, const std::string &version, const std::string &userId);
    virtual ~XCMCom();

    // Registers and starts the client when it exists.
    void connect();
    bool isInstalled() const { return m_installed; }
    const std::string &userId() const { return m_userId; }

    virtual void onLocalMessage(const std::string &clientId, const std::string &userId, const std::string &message);
    virtual void onUserMessage(const std::string &userId, const std::string &message);
    virtual void onServerMessage(const std::string &message);
    virtual void onConnectionStatusChanged(bool online);

private:
    std::string m_productCode;
    std::string m_version;
    std::string m_userId;
    bool m_installed = false;
};

// The process's one client; null when there is none.
extern XCMCom *g_pXCMCom;
