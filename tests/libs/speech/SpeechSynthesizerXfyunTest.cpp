// The engine's file-pointer synthesis, which the file operations build on.
#include "ScriptedMscBackend.h"
#include "SpeechSynthesizerXfyun.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using testsupport::ScriptedMscBackend;
using VocalisLib::SpeechSynthesizerXfyun;

namespace {

class SynthesizerInFp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<ScriptedMscBackend>();
        // Installed before the test body builds its engine. The fixture keeps its own shared
        // pointer to script the backend and read its record.
        msc::setBackend(backend);
    }
    void TearDown() override { msc::setBackend(nullptr); }

    std::shared_ptr<ScriptedMscBackend> backend;
    testsupport::TempDir dir;
};

// Compared as a whole, so the wording, the line break and the number joined to the function name
// all matter.
const char kArgumentMessage[] =
    "传入参数不正确!\nVocalisLib::SpeechSynthesizerXfyun::TextToSpeechPCMInFp154";

} // namespace

TEST_F(SynthesizerInFp, EmptyTextOrNullFileFailsBeforeAnyCall)
{
    SpeechSynthesizerXfyun engine("0a1b2c3d");
    FILE *file = std::fopen(dir.file("a.pcm").toLocal8Bit().constData(), "wb");
    ASSERT_TRUE(file);
    int bytes = 0;
    std::string error;
    EXPECT_FALSE(engine.TextToSpeechPCMInFp("", file, &bytes, error));
    EXPECT_EQ(error, kArgumentMessage);
    // Cleared so that the second check cannot pass on the message left by the first.
    error.clear();
    EXPECT_FALSE(engine.TextToSpeechPCMInFp("话", nullptr, &bytes, error));
    EXPECT_EQ(error, kArgumentMessage);
    std::fclose(file);
    // Has to run while engine is still alive, because its destructor adds a "logout" to the list.
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(SynthesizerInFp, ByteCounterGrowsByTheBytesWritten)
{
    // Status 1 means more audio follows and 2 marks the last chunk. The 3 and 5 bytes are added to
    // the starting 10, which gives 18 rather than a fresh count of 8.
    backend->chunks = {{"abc", 1, 0}, {"defgh", 2, 0}};
    SpeechSynthesizerXfyun engine("0a1b2c3d");
    FILE *file = std::fopen(dir.file("a.pcm").toLocal8Bit().constData(), "wb");
    ASSERT_TRUE(file);
    int bytes = 10;
    std::string error;
    EXPECT_TRUE(engine.TextToSpeechPCMInFp("话", file, &bytes, error)) << error;
    std::fclose(file);
    EXPECT_EQ(bytes, 18);
}

TEST_F(SynthesizerInFp, DestructorLogsOutWithoutLogin)
{
    {
        // The inner scope destroys the engine before the record is read.
        SpeechSynthesizerXfyun engine("0a1b2c3d");
    }
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"logout"}));
}
