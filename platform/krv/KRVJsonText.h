#pragma once
// The pieces of JSON text as JsonCpp's writers give them, appended to a
// string: quoted strings in the two forms its writers use, integers, and
// doubles in its number form. Writers that stream JSON themselves use these,
// so their bytes stay those of JsonCpp.
#include <cstdint>
#include <string>
#include <string_view>

namespace krvjson {

// A string as the stream writer with UTF-8 output quotes it: '"', '\\' and
// control characters escaped (\b \f \n \r \t, the others as \u00xx), every
// other byte as it is.
void appendQuoted(std::string &out, std::string_view utf8);

// A string as the styled writers quote it: ASCII only, the escapes above,
// every other character as \uXXXX (a surrogate pair above the basic plane).
// Bytes that are no UTF-8 are read as JsonCpp reads them: continuation bits
// unchecked, a cut sequence or a byte that starts none one U+FFFD, an
// overlong form or a surrogate one U+FFFD for the sequence. With strict,
// such bytes return false instead (out then holds a part of the text).
bool appendQuotedAscii(std::string &out, std::string_view utf8, bool strict = false);

// One ASCII character (c < 0x80) as both forms above write it.
void appendAsciiChar(std::string &out, unsigned c);
// \uXXXX of a UTF-16 unit.
void appendUnicodeEscape(std::string &out, unsigned unit);

void appendInteger(std::string &out, std::int64_t value);
void appendUnsigned(std::string &out, std::uint64_t value);

// A double as JsonCpp writes it: 17 significant digits (%.17g free of the
// locale), ".0" when the digits would read as an integer, NaN as null and
// the infinities as 1e+9999 and -1e+9999.
void appendReal(std::string &out, double value);

// A finite double with the given significant digits as %.Ng writes it in
// the C locale, whatever the process's locale.
void appendGeneral(std::string &out, double value, int significantDigits);

} // namespace krvjson
