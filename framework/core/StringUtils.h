#pragma once
// Conversions between numbers and text, splitting and replacing. Every integer,
// colour and key code in the data files is read by parseInt.
#include <string>

#include "framework/core/QZVector.h"

namespace QZ2 {

// 0 for ""; "#..." and "0x..."/"0X..." read hexadecimal (wrapping into 32 bits);
// anything else reads decimal from the leading digits like atoi.
int parseInt(const std::string& text);
// The strict reading of a whole number that data must give whole: decimal digits,
// or hexadecimal after "0x" or "#", at most 8 of them, nothing before or after.
// False (value untouched) for anything else: "", "6o", " 60", "-4", "1e2".
bool parseWholeNumber(const std::string& text, int& value);
std::string intToString(int value);
std::string intToHexString(int value);
// Two decimals, always with a '.' whatever the process locale.
std::string floatToString(float value);
// "0x" and the address in upper-case hexadecimal.
std::string pointerToString(const void* pointer);

// Appends the non-empty pieces of `text` between occurrences of `separator`.
// An empty separator appends the text whole.
void splitString(const std::string& text, QZVector<std::string>& out, const std::string& separator);

// Replaces the first occurrence of `what` by `with`, searching again from the
// start each time, until `what` no longer occurs; true when anything changed.
// Restarting lets "//" -> "/" collapse any run of slashes. An empty `what`
// changes nothing; a `with` that contains `what` is replaced in one left-to-right
// pass, since restarting would never end.
bool replaceAll(const std::string& what, std::string& text, const std::string& with);

} // namespace QZ2
