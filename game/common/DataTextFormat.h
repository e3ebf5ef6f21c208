#pragma once
// The game's one way to fill a text from the data (a localised constant) that is
// used as a printf-style format. The data is not trusted: the format may carry any
// conversion, so it is never handed to printf. Exactly the conversion kind that the
// caller passes is filled:
//   - an integer: %d %i %u %x %X %o with the flags "-+ 0#", a width and a precision
//     (each at most 99) and an optional "l" or "ll" that changes nothing;
//   - a text: %s with the flag "-", a width and a precision (bytes, cut on a whole
//     UTF-8 character).
// "%%" gives "%". The first conversion of the passed kind is filled; every other
// conversion (a second one, one of another kind, "%n", "%*d", a bad one) is copied
// as it stands and reported once per call through the debug log with the key.
// The result is cut to at most `maxBytes` bytes on a whole UTF-8 character, as the
// fixed buffers of the original texts were (0 = no limit).
//
// Pure functions; any thread.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Bytes of the result, at most; 0 = no limit.
inline constexpr std::size_t kNoByteLimit = 0;

// The format filled with the integer.
[[nodiscard]] std::string formatDataText(std::string_view format, int value, std::size_t maxBytes = kNoByteLimit,
                                         std::string_view key = {});
// The format's integer conversions filled with the values in order (a row of
// figures such as "%d pairs x $%d"); conversions past the last value stay as written.
[[nodiscard]] std::string formatDataText(std::string_view format, std::initializer_list<int> values,
                                         std::size_t maxBytes = kNoByteLimit, std::string_view key = {});
// The format filled with the text.
[[nodiscard]] std::string formatDataText(std::string_view format, std::string_view text,
                                         std::size_t maxBytes = kNoByteLimit, std::string_view key = {});
// Avoids a string literal argument choosing the integer overload through a pointer.
[[nodiscard]] inline std::string formatDataText(std::string_view format, const char* text,
                                                std::size_t maxBytes = kNoByteLimit, std::string_view key = {})
{
    return formatDataText(format, std::string_view(text ? text : ""), maxBytes, key);
}

// The localised format of the key (basic properties) filled with the integer.
[[nodiscard]] std::string formatConstant(const std::string& key, int value, std::size_t maxBytes = kNoByteLimit);

// The longest start of the text of at most `maxBytes` bytes that does not end
// inside a UTF-8 character.
[[nodiscard]] std::string truncateUtf8(std::string_view text, std::size_t maxBytes);
