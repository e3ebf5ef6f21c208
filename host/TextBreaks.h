#pragma once
// Where a long word (a file's path, a web address) may be broken between two lines.

namespace kv::host {

// Whether a line may end after `last` when `next` follows it and `before`, `twoBefore`
// precede it: after a path's separator, so that a path breaks between its folders;
// never inside a doubled separator, nor right after a web address's "://" (the
// scheme alone on a line reads as the whole address).
constexpr bool mayBreakAfterSeparator(char32_t twoBefore, char32_t before, char32_t last, char32_t next)
{
    if ((last != '/' && last != '\\') || next == last)
        return false;
    return !(last == '/' && before == '/' && twoBefore == ':');
}

} // namespace kv::host
