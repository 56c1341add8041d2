/*
 * Opens the project through the base fixture, then gives its token and tenant to the loopback
 * cloud and routes the service addresses there; the base must therefore be set up first.
 */
#pragma once
// An open project whose cloud services all live on a loopback cloud.
#include "CloudTestServer.h"
#include "NetworkDataServer.h"
#include "SyncProjectFixture.h"

class CloudProjectFixture : public SyncProjectFixture
{
protected:
    void SetUp() override
    {
        SyncProjectFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        cloud.setCredentials(g->token, g->tenantID);
        NetworkDataServer::setServiceBases(cloud.mirelBase(), cloud.collaborationBase());
        g->collaborationService = cloud.collaborationBase();
        NetworkDataServer::setTransferTimeoutMs(5000);
        NetworkDataServer::setPollIntervalMs(20);
        g->orgId = cloud.org();
    }
    void TearDown() override
    {
        // Cleared early so that a hook set by a test cannot run during the base teardown.
        cloud.http().setBeforeEachRequest(nullptr);
        NetworkDataServer::setServiceBases(QString(), QString());
        SyncProjectFixture::TearDown();
    }

    testsupport::CloudTestServer cloud;
};
