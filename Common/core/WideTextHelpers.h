#pragma once
// Helpers on wide texts: paths, temporary files and folders, formatting.
// Paths up to 259 characters; both separators are understood, "/" is
// written.
#include <cstddef>
#include <string>

namespace GlobalUtils {

// A with one separator and B without its leading one; "" when A is longer
// than 257 characters or the result would not fit 260 characters.
std::wstring joinPath(const std::wstring &a, const std::wstring &b);
// Creates a new, uniquely named file in the temporary folder, open for
// reading and writing; returns its descriptor and path, -1 on failure.
int createTempFile(std::wstring &path);
// Removes the folder with everything in it; links are removed, not
// followed. True when the folder itself could be removed.
bool removeFolderTree(const std::wstring &folder);
bool pathExists(const std::wstring &path);
bool isListableFolder(const std::wstring &path);
// The program folder with a trailing separator; "" when unknown.
std::wstring programFolder();
// The text after the last separator; the whole text when there is none.
std::wstring fileNamePart(const std::wstring &path);
// The temporary folder with a trailing separator.
std::wstring tempFolder();
// Creates a folder in the temporary folder named by a new id; "" on failure.
std::wstring createUniqueTempFolder();
// A path in the temporary folder named by a new id; nothing is created.
std::wstring uniqueTempPath();
bool endsWith(const std::wstring &text, const std::wstring &part);
bool startsWith(const std::wstring &text, const std::wstring &part);
// printf-style formatting; -1 on error (also when the text does not fit),
// else the number of characters written.
int formatWideText(wchar_t *buffer, size_t size, const wchar_t *format, ...);
int formatWideTextN(wchar_t *buffer, size_t size, size_t maxCount, const wchar_t *format, ...);
// Into a buffer of 64 bytes.
int formatNarrowText(char *buffer, const char *format, ...);

const size_t kNarrowTextBuffer = 64;

} // namespace GlobalUtils
