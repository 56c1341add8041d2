#pragma once
// Where narration files live: "<program folder>/ProcessTextSpeech/<voice>/"
// with files named by the MD5 of the text. Nothing deletes them.
#include <TTSSetting.h>

#include <QString>

// The root folder; the program folder's "ProcessTextSpeech" unless set.
QString speechRootFolder();
// Moves the root (tests); an empty path restores the program folder's.
void setSpeechRootFolder(const QString &folder);

// A voice code names a folder only when it is a plain name: letters,
// digits, '_' and '-', at most 64 of them.
bool isPlainVoiceName(const QString &voice);

// Root + "/" + voice; empty when the voice is no plain name.
QString speechVoiceFolder(const TTSSetting &setting);
// MD5 of the text's UTF-8 bytes, 32 lower-case hexadecimal digits.
QString speechFileName(const QString &text);
// Empty when the voice is no plain name.
QString speechMp3Path(const QString &text, const TTSSetting &setting);
QString speechPcmPath(const QString &text, const TTSSetting &setting);

// Length in ms rounded up to 10 ms; -1000 when the file cannot be read.
int speechFileDurationMs(const QString &path);

// The speech service's application id: QUILLON_SPEECH_APPID, else
// "Speech/AppId" of "speech.ini" beside the program. The local engine
// takes any id, so an unconfigured program uses "local".
QString speechAppId();
