#pragma once
// Checks and prepares the bytes of an XML file before TinyXML sees them.
//
// TinyXML recurses once per nested element, reads past the end of a buffer that
// stops inside a UTF-8 sequence, drops a document with a DOCTYPE internal subset
// without an error, and leaves character encoding to guesswork. Every XML text of
// the system goes through prepareXmlText first: the result is valid UTF-8 with LF
// line ends, followed by enough zero bytes for any sequence TinyXML skips over.
//
// Free functions without state; any thread may call them.
#include <cstdint>
#include <string>
#include <string_view>

namespace QZ2 {

// Deeper nesting than this is damage, not data: our deepest files nest about ten levels.
inline constexpr int kMaxXmlDepth = 256;
// No property file of ours comes near this; anything larger is refused unread.
inline constexpr std::int64_t kMaxXmlFileBytes = 16 * 1024 * 1024;

// Turns file bytes into parseable text: CR LF and lone CR become LF; a document
// declared ISO-8859-1 is converted to UTF-8; any byte that is not part of a valid
// UTF-8 sequence is read as Latin-1. False with a reason when the text is larger
// than kMaxXmlFileBytes, nests deeper than kMaxXmlDepth or holds a DOCTYPE with an
// internal subset.
bool prepareXmlText(std::string_view bytes, std::string& text, std::string& error);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

} // namespace QZ2
