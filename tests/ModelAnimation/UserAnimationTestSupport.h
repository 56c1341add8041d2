#pragma once
// A fake speech service and a document over a few tagged elements, for the
// user-animation tests.
#include <AniAction.h>
#include <AniActionManager.h>
#include <SpeechService.h>

#include <QHash>
#include <QMutex>
#include <QString>

#include <gtest/gtest.h>

// Narration lengths by text; a text it does not know has no narration.
class FakeSpeechService : public SpeechService
{
public:
    FakeSpeechService() { setInstance(this); }
    ~FakeSpeechService() override { setInstance(nullptr); }

    QString speechFileForText(const QString &text, const TTSSetting &, QString &errorText) override;
    int speechFileDurationMs(const QString &path) override;

    void setLength(const QString &text, int ms);
    int requests() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, int> m_lengths;
    int m_requests = 0;
};

// The primary document, emptied, with elements 1 to 4 in its node map.
class ElementDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    AniActionManager *doc = nullptr;
    AniNodeList nodes;
};

// Start and end of the action's key frames as "start-end".
std::string span(const AniAction *action);
