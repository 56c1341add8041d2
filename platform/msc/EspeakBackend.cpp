/*
 * Turns text into 16-bit samples with espeak-ng and keeps them per session until they are fetched.
 * login starts the engine and counts logins, sessionBegin checks the settings and issues an id,
 * textPut decodes the text and runs the synthesis to its end, and audioGet hands out the collected
 * samples. The engine state and the collector pointer are shared by the whole process and have no
 * lock of their own, so callers must serialise the calls.
 */
#include "EspeakBackend.h"

#include "EspeakVoice.h"
#include "Msc.h"
#include "ParamList.h"
#include "Resampler.h"
#include "TextDecoder.h"

#include <espeak-ng/espeak_ng.h>

#include <climits>
#include <set>
#include <string>

namespace msc {

namespace {

// espeak-ng keeps one engine per process and cannot be shut down and started
// again, so it starts once and stays up until the process ends. All access
// happens under the service lock.
struct Engine
{
    bool started = false;
    int sampleRate = 0;
    std::string voice; // loaded voice; loading it again reads its dictionary again
};

Engine &engine()
{
    static Engine e;
    return e;
}

// Where the synthesis callback puts its samples; set only during a synthesis.
struct Collector
{
    Resampler *resampler = nullptr;
    std::vector<int16_t> *out = nullptr;
    bool failed = false;
};

Collector *gCollector = nullptr;

// Session id texts stay valid for the life of the process, so an id used
// after its session ended is only unknown, never freed memory.
const char *issueSessionId(unsigned number)
{
    static std::set<std::string> ids;
    // A std::set does not move its elements when it grows, so pointers handed out earlier stay
    // valid.
    return ids.insert("tts-" + std::to_string(number)).first->c_str();
}

int synthCallback(short *wav, int count, espeak_EVENT *)
{
    Collector *c = gCollector;
    if (!c)
        return 1;
    // espeak-ng also calls with a null buffer to signal the end of the synthesis, which is not an
    // error. A return of 1 tells it to stop, 0 to go on.
    if (wav && count > 0 && !c->resampler->push(wav, count, *c->out)) {
        c->failed = true;
        return 1;
    }
    return 0;
}

bool startEngine(const std::string &dataPath)
{
    Engine &e = engine();
    if (e.started)
        return true;
    espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (espeak_ng_Initialize(&context) != ENS_OK) {
        espeak_ng_ClearErrorContext(&context);
        return false;
    }
    // In synchronous mode the callbacks run before espeak_ng_Synthesize returns; synthesize relies
    // on this to keep its collector on the stack.
    if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return false;
    espeak_SetSynthCallback(synthCallback);
    // Without the Mandarin data no voice of the service can speak.
    if (espeak_ng_SetVoiceByName("cmn") != ENS_OK)
        return false;
    e.voice = "cmn";
    e.sampleRate = espeak_ng_GetSampleRate();
    if (e.sampleRate <= 0)
        return false;
    // Set last, so a start that failed at an earlier step is not taken for a running engine by the
    // next login.
    e.started = true;
    return true;
}

} // namespace

EspeakBackend::EspeakBackend(std::string dataPath)
    : m_dataPath(std::move(dataPath))
{
}

EspeakBackend::~EspeakBackend() = default;

int EspeakBackend::login(const char *, const char *, const char *params)
{
    ParamList list;
    if (!ParamList::parse(params, list))
        return MscErrorInvalidParams;
    // Parameters are checked before the engine starts, so a rejected login neither loads espeak-ng
    // nor raises the count.
    if (list.value("appid").empty())
        return MscErrorInvalidAppId;
    if (!startEngine(m_dataPath))
        return MscErrorEngineStart;
    ++m_logins;
    return MscOk;
}

int EspeakBackend::logout()
{
    if (m_logins == 0)
        return MscErrorNotLoggedIn;
    // Logins are counted: after two logins the first logout keeps the sessions and the second
    // drops them. The engine stays up either way.
    if (--m_logins == 0)
        m_sessions.clear();
    return MscOk;
}

EspeakBackend::Session *EspeakBackend::findSession(const char *sessionId)
{
    if (!sessionId)
        return nullptr;
    auto it = m_sessions.find(sessionId);
    return it == m_sessions.end() ? nullptr : &it->second;
}

const char *EspeakBackend::sessionBegin(const char *params, int *errorCode)
{
    int ignored = 0;
    // errorCode may be null; err then refers to a local, and the checks below need no null test.
    int &err = errorCode ? *errorCode : ignored;
    if (m_logins == 0) {
        err = MscErrorNotLoggedIn;
        return nullptr;
    }
    SessionSettings settings;
    err = SessionSettings::parse(params, settings);
    if (err != MscOk)
        return nullptr;
    // Looked up here only to reject an unknown name early; synthesize looks it up again for each
    // text.
    EspeakVoice voice;
    if (!EspeakVoice::forVoiceName(settings.voiceName, voice)) {
        err = MscErrorUnknownVoice;
        return nullptr;
    }
    if (!TextDecoder::isSupported(settings.textEncoding)) {
        err = MscErrorUnsupportedEncoding;
        return nullptr;
    }
    // logout does not reset the counter, so sessions after a new login continue the numbering
    // instead of reusing "tts-1".
    const char *id = issueSessionId(m_nextSession++);
    m_sessions[id].settings = settings;
    return id;
}

int EspeakBackend::textPut(const char *sessionId, const char *text, unsigned int textLength,
                           const char *)
{
    Session *session = findSession(sessionId);
    if (!session)
        return MscErrorInvalidSession;
    if (!text || textLength == 0)
        return MscErrorEmptyText;
    std::string utf8;
    if (!TextDecoder::toUtf8(session->settings.textEncoding, text, textLength, utf8))
        return MscErrorInvalidText;
    if (!TextDecoder::hasSpeakableText(utf8))
        return MscErrorEmptyText;
    // Texts put before a fetch add up in one buffer; the first text after a fetch starts a new
    // one. Clearing it ends the use of the pointer audioGet gave out.
    if (session->delivered) {
        session->audio.clear();
        session->delivered = false;
    }
    const int result = synthesize(*session, utf8);
    if (result == MscOk)
        session->textPut = true;
    return result;
}

int EspeakBackend::synthesize(Session &session, const std::string &utf8)
{
    const SessionSettings &s = session.settings;
    EspeakVoice voice;
    if (!EspeakVoice::forVoiceName(s.voiceName, voice))
        return MscErrorUnknownVoice;
    Engine &e = engine();
    if (e.voice != voice.name) {
        // Forgotten before loading, so that after a failed load the next call does not mistake the
        // old voice for the current one.
        e.voice.clear();
        if (espeak_ng_SetVoiceByName(voice.name.c_str()) != ENS_OK)
            return MscErrorUnknownVoice;
        e.voice = voice.name;
    }
    if (espeak_ng_SetParameter(espeakRATE, EspeakVoice::rate(s.speed), 0) != ENS_OK
        || espeak_ng_SetParameter(espeakVOLUME, EspeakVoice::volume(s.volume), 0) != ENS_OK
        || espeak_ng_SetParameter(espeakPITCH, voice.pitch(s.pitch), 0) != ENS_OK)
        return MscErrorSynthesis;

    Resampler resampler(e.sampleRate, s.sampleRate);
    if (!resampler.isValid())
        return MscErrorSynthesis;
    // Samples go into a local buffer first, so a failed synthesis leaves no partial audio in the
    // session.
    std::vector<int16_t> audio;
    Collector collector{&resampler, &audio, false};
    gCollector = &collector;
    const espeak_ng_STATUS status =
        espeak_ng_Synthesize(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                             espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
    // The collector dies with this function, so the pointer is reset at once; a callback outside a
    // synthesis finds null and stops.
    gCollector = nullptr;
    if (status != ENS_OK || collector.failed || !resampler.flush(audio) || audio.empty())
        return MscErrorSynthesis;
    // The chunk length is reported in an unsigned int of bytes.
    if (session.audio.size() + audio.size() > UINT_MAX / sizeof(int16_t))
        return MscErrorSynthesis;
    // With a 32-bit unsigned int, at most 2147483647 samples get this far, and their 4294967294
    // bytes still fit the reported length.
    session.audio.insert(session.audio.end(), audio.begin(), audio.end());
    return MscOk;
}

const void *EspeakBackend::audioGet(const char *sessionId, unsigned int *audioLength, int *status,
                                    int *errorCode)
{
    if (!audioLength || !status || !errorCode) {
        if (errorCode)
            *errorCode = MscErrorNullArgument;
        return nullptr;
    }
    *audioLength = 0;
    Session *session = findSession(sessionId);
    if (!session) {
        *errorCode = MscErrorInvalidSession;
        return nullptr;
    }
    if (!session->textPut) {
        *errorCode = MscErrorNoText;
        return nullptr;
    }
    *errorCode = MscOk;
    *status = MscSynthComplete;
    // A further call without new text gives null, length 0 and MscOk, so a loop that fetches until
    // null ends without an error.
    if (session->delivered || session->audio.empty())
        return nullptr;
    session->delivered = true;
    *audioLength = static_cast<unsigned int>(session->audio.size() * sizeof(int16_t));
    // Points into the session's own buffer, so a later textPut or the end of the session can
    // invalidate it.
    return session->audio.data();
}

int EspeakBackend::sessionEnd(const char *sessionId, const char *)
{
    if (!sessionId || m_sessions.erase(sessionId) == 0)
        return MscErrorInvalidSession;
    return MscOk;
}

} // namespace msc
