/*
 * Turns text into 16-bit mono PCM or WAV files through sessions of the speech service. Both file
 * operations check and open their output in openOutput, then hand the stream to
 * TextToSpeechPCMInFp, which begins a session, submits the text, polls for audio and ends the
 * session. The WAV variant writes its header first and fills in the two sizes once the audio
 * length is known. Messages are built by the helpers below, which append the name of the operation
 * that failed.
 */
#include "SpeechSynthesizerXfyun.h"

#include "Msc.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

namespace VocalisLib {

namespace {

const char kArgumentError[] = "传入参数不正确!";
const char kWriteError[] = "写入音频数据失败!";
const int kStatusComplete = 2;
const auto kPollPause = std::chrono::milliseconds(150);

// Lead text, a line break, then the operation's qualified name glued to its number.
std::string failure(const std::string &lead, const char *operation, int number)
{
    // No separator goes before the number: operation TextToSpeechPCMFile with number 108 ends the
    // message in "TextToSpeechPCMFile108".
    return lead + "\n" + "VocalisLib::SpeechSynthesizerXfyun::" + operation
        + std::to_string(number);
}

std::string callFailure(const char *call, int code, int number)
{
    return failure(std::string(call) + "调用失败, 错误码: " + std::to_string(code) + ".",
                   "TextToSpeechPCMInFp", number);
}

std::string openFailure(const std::string &path, const char *operation, int number)
{
    return failure("打开 \"" + path + "\" 失败.", operation, number);
}

// The checks and the open that both file operations start with.
FILE *openOutput(const std::string &text, const std::string &path, const char *operation,
                 int argumentNumber, int openNumber, std::string &errorText)
{
    // Checked before the open, because mode "wb" would already have emptied an existing file.
    if (text.empty() || path.empty()) {
        errorText = failure(kArgumentError, operation, argumentNumber);
        return nullptr;
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        errorText = openFailure(path, operation, openNumber);
    return file;
}

std::string writeFailure(const char *operation)
{
    return std::string(kWriteError) + "\n" + "VocalisLib::SpeechSynthesizerXfyun::" + operation;
}

// A comma or an equals sign would add keys to the session parameter string.
bool isPlainValue(const std::string &value)
{
    return value.find_first_of(",=") == std::string::npos;
}

// Lowest byte first, as WAV headers need on any host: 16000 is 0x3E80 and becomes 80 3E 00 00.
void putLe(unsigned char *at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// Moves the stream's position and leaves it behind the patched field, so it may run only after the
// last audio byte is written.
bool writeLe32At(FILE *file, long offset, uint32_t value)
{
    unsigned char bytes[4];
    putLe(bytes, value, 4);
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, 1, 4, file) == 4;
}

// Writes the 44-byte header with the sizes at offsets 4 and 40 still zero; TextToSpeechWAVFile
// patches them later. The fixed fields declare uncompressed mono with 16 bits a sample.
bool writeWavHeader(FILE *file, int sampleRate)
{
    unsigned char h[44] = {};
    const uint32_t rate = static_cast<uint32_t>(sampleRate);
    std::copy_n("RIFF", 4, h);
    std::copy_n("WAVE", 4, h + 8);
    std::copy_n("fmt ", 4, h + 12);
    putLe(h + 16, 16, 4);
    putLe(h + 20, 1, 2);
    putLe(h + 22, 1, 2);
    putLe(h + 24, rate, 4);
    // Bytes per second: at 16000 Hz this is 16 * 16000 / 8 = 32000.
    putLe(h + 28, 16 * rate / 8, 4);
    // Bytes per sample frame, 2 for one 16-bit channel.
    putLe(h + 32, 16 / 8, 2);
    putLe(h + 34, 16, 2);
    std::copy_n("data", 4, h + 36);
    return std::fwrite(h, 1, sizeof h, file) == sizeof h;
}

} // namespace

SpeechSynthesizerXfyun::SpeechSynthesizerXfyun(const std::string &appId)
    : m_appId(appId)
{
}

SpeechSynthesizerXfyun::~SpeechSynthesizerXfyun()
{
    MSPLogout();
}

std::string SpeechSynthesizerXfyun::AppId() const
{
    return m_appId;
}

SpeechParams SpeechSynthesizerXfyun::GetParams() const
{
    return m_params;
}

void SpeechSynthesizerXfyun::SetParams(const SpeechParams &params)
{
    m_params = params;
}

int SpeechSynthesizerXfyun::Login()
{
    const std::string params = "appid =" + m_appId + ", work_dir = .";
    const int code = MSPLogin(nullptr, nullptr, params.c_str());
    if (code != 0) {
        std::printf("MSPLogin failed, error code: %d.\n", code);
        std::fflush(stdout);
    }
    // The code goes back unchanged, since the caller puts it into its own message.
    return code;
}

std::string SpeechSynthesizerXfyun::SessionParams() const
{
    return "sample_rate = " + std::to_string(m_params.sample_rate)
        + ",voice_name = " + m_params.voice_name
        + ",text_encoding = " + m_params.text_encoding
        + ",speed = " + std::to_string(m_params.speed)
        + ",volume = " + std::to_string(m_params.volume)
        + ",pitch = " + std::to_string(m_params.pitch)
        + ",rdn = " + std::to_string(m_params.rdn);
}

bool SpeechSynthesizerXfyun::TextToSpeechPCMInFp(const std::string &text, FILE *file,
                                                 int *byteCount, std::string &errorText)
{
    // The size limit protects the cast to unsigned int at QTTSTextPut. All of this is checked
    // before a session exists, so the return has nothing to end.
    if (text.empty() || !file || text.size() > UINT_MAX || !isPlainValue(m_params.voice_name)
        || !isPlainValue(m_params.text_encoding)) {
        errorText = failure(kArgumentError, "TextToSpeechPCMInFp", 154);
        return false;
    }

    const std::string params = SessionParams();
    int error = 0;
    const char *session = QTTSSessionBegin(params.c_str(), &error);
    if (error != 0 || !session) {
        errorText = callFailure("QTTSSessionBegin", error, 164);
        return false;
    }

    const int putResult =
        QTTSTextPut(session, text.data(), static_cast<unsigned int>(text.size()), nullptr);
    // From here on a session is open, and each way out must end it exactly once.
    if (putResult != 0) {
        errorText = callFailure("QTTSTextPut", putResult, 170);
        QTTSSessionEnd(session, "TextPutError");
        return false;
    }

    std::printf("正在合成 ...\n");
    bool writeFailed = false;
    unsigned int length = 0;
    int status = 1;
    const void *chunk = QTTSAudioGet(session, &length, &status, &error);
    // Runs until the service reports an error or completion, or a write fails. A chunk is written
    // before the status is looked at, because the completing call can still deliver audio.
    while (error == 0) {
        if (chunk && length > 0) {
            // Keeps the running total within int. The subtraction is done in 64 bits, so a large
            // unsigned length cannot wrap: with INT_MAX - 100 bytes counted, a chunk of 100 still
            // fits and one of 101 counts as a write failure. A null byteCount lifts the limit.
            const bool fits = !byteCount || *byteCount <= INT_MAX - static_cast<int64_t>(length);
            if (!fits || std::fwrite(chunk, 1, length, file) != length) {
                writeFailed = true;
                break;
            }
            if (byteCount)
                *byteCount += static_cast<int>(length);
        }
        if (status == kStatusComplete)
            break;
        std::this_thread::sleep_for(kPollPause);
        // Reset before the next call, so that values left from the previous chunk are not taken
        // for new ones.
        length = 0;
        status = 1;
        chunk = QTTSAudioGet(session, &length, &status, &error);
    }
    std::printf("\n");
    std::fflush(stdout);

    // The service error is still 0 when a write fails, so this case needs its own flag and
    // message.
    if (writeFailed) {
        errorText = writeFailure("TextToSpeechPCMInFp");
        QTTSSessionEnd(session, "AudioGetError");
        return false;
    }
    if (error != 0) {
        errorText = callFailure("QTTSAudioGet", error, 198);
        QTTSSessionEnd(session, "AudioGetError");
        return false;
    }
    // A failing end makes the whole call fail, although the audio has been written by then.
    const int endResult = QTTSSessionEnd(session, "Normal");
    if (endResult != 0) {
        errorText = callFailure("QTTSSessionEnd", endResult, 207);
        return false;
    }
    return true;
}

bool SpeechSynthesizerXfyun::TextToSpeechPCMFile(const std::string &text, const std::string &path,
                                                 std::string &errorText)
{
    FILE *file = openOutput(text, path, "TextToSpeechPCMFile", 108, 116, errorText);
    if (!file)
        return false;
    int bytes = 0;
    bool ok = TextToSpeechPCMInFp(text, file, &bytes, errorText);
    // Closing flushes buffered data, so a full disk may show only here. The close stands first in
    // the condition to run in both cases; testing ok keeps an earlier synthesis message from being
    // replaced.
    if (std::fclose(file) != 0 && ok) {
        errorText = writeFailure("TextToSpeechPCMFile");
        ok = false;
    }
    return ok;
}

bool SpeechSynthesizerXfyun::TextToSpeechWAVFile(const std::string &text, const std::string &path,
                                                 std::string &errorText)
{
    FILE *file = openOutput(text, path, "TextToSpeechWAVFile", 63, 71, errorText);
    if (!file)
        return false;
    const std::string writeError = writeFailure("TextToSpeechWAVFile");
    if (!writeWavHeader(file, m_params.sample_rate)) {
        std::fclose(file);
        errorText = writeError;
        return false;
    }
    int bytes = 0;
    if (!TextToSpeechPCMInFp(text, file, &bytes, errorText)) {
        std::fclose(file);
        return false;
    }
    const uint32_t data = static_cast<uint32_t>(bytes);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the audio. 32000 bytes of
    // audio give 32036 at offset 4 and 32000 at offset 40. The int limit on the byte count keeps
    // the sum within 32 bits.
    const bool patched = writeLe32At(file, 4, 36 + data) && writeLe32At(file, 40, data);
    // The close comes first so that the file is closed even when patching failed.
    if (std::fclose(file) != 0 || !patched) {
        errorText = writeError;
        return false;
    }
    return true;
}

} // namespace VocalisLib
