/*
 * Keeps the push client's identity strings and prints each event as labelled text, with nothing
 * queued or remembered between events.
 */
#include "XCMCom.h"

#include <iostream>

// The constructor does not store the new object here, so creating a client leaves this null until
// it is assigned.
XCMCom *g_pXCMCom = nullptr;

XCMCom::XCMCom(const std::string &productCode, const std::string &version, const std::string &userId)
    : m_productCode(productCode), m_version(version), m_userId(userId)
{
    std::cout << "Message push client is not installed." << std::endl;
}

XCMCom::~XCMCom() = default;

void XCMCom::connect()
{
    if (!m_installed)
        return;
}

void XCMCom::onLocalMessage(const std::string &clientId, const std::string &userId, const std::string &message)
{
    // std::endl flushes, so each line is out even if the program ends abruptly afterwards.
    std::cout << "Recv Local Msg:" << clientId << std::endl
              << "ClientId=" << clientId << std::endl
              << "UserId=" << userId << std::endl
              << "Msg=" << message << std::endl;
}

void XCMCom::onUserMessage(const std::string &userId, const std::string &message)
{
    std::cout << "Recv User Msg:" << std::endl << "UserId=" << userId << std::endl << "Msg=" << message << std::endl;
}

void XCMCom::onServerMessage(const std::string &message)
{
    std::cout << "Recv Server Msg=" << message << std::endl;
}

void XCMCom::onConnectionStatusChanged(bool online)
{
    std::cout << "Connection status changed: " << (online ? "online" : "offline") << std::endl;
}
