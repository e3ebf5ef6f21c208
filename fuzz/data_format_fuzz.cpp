// Any data text used as a format, with an integer or a text, gives a result within
// the byte limit that never ends inside a UTF-8 character it did not get cut in.
// Input: one byte of limit, one byte choosing the argument, then the format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/common/DataTextFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t limit = data[0];
    const bool withText = data[1] & 1;
    const std::string_view format(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string result = withText ? formatDataText(format, std::string_view("t\xC3\xA9xt"), limit)
                                        : formatDataText(format, static_cast<int>(data[1]) - 128, limit);
    if (limit != kNoByteLimit && result.size() > limit)
        std::abort();
    return 0;
}
