/*
 * Derives a typed character's lower-case UTF-8 text when its key stroke is built.
 */
#include "framework/platform/Message.h"

#include "framework/core/UTF8String.h"

namespace QZ2 {

// 65 ('A') gives "a"; zero or negative codes give empty text.
KeyStroke::KeyStroke(int character_)
    : character(character_),
      text(character_ > 0 ? UTF8String::toLowerCodePoint(static_cast<uint32_t>(character_)) : std::string())
{
}

} // namespace QZ2
