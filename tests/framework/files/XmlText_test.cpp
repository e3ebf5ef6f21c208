#include "framework/files/XmlText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the parser gets: line ends made LF, every byte outside valid UTF-8 read as
// Latin-1 (the whole text when the file declares Latin-1), plain text unchanged,
// and zero bytes after it.
TEST(XmlText, TextIsUtf8WithLfLineEndsWhateverTheBytes)
{
    const struct {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain", "<root a=\"1\">\n  x\n</root>", "<root a=\"1\">\n  x\n</root>"},
        {"CR LF and lone CR", "<r>\r\na\rb\r\n</r>\r", "<r>\na\nb\n</r>\n"},
        {"UTF-8 between plain runs", "<r>Zo\xC3\xA9 \xE2\x82\xAC!</r>", "<r>Zo\xC3\xA9 \xE2\x82\xAC!</r>"},
        {"stray bytes", "<r>a\xFF" "b\xC3</r>", "<r>a\xC3\xBF" "b\xC3\x83</r>"},
        {"cut sequence before CR", "<r>\xE2\x82\r\n</r>", "<r>\xC3\xA2\xC2\x82\n</r>"},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Zo\xE9\xC3\xA9</r>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Zo\xC3\xA9\xC3\x83\xC2\xA9</r>"},
        {"byte order mark", "\xEF\xBB\xBF<r/>", "<r/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        std::string error;
        ASSERT_TRUE(QZ2::prepareXmlText(c.bytes, text, error)) << error;
        const size_t end = text.find_last_not_of('\0');
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(text.substr(0, end + 1), c.text);
        EXPECT_GE(text.size() - end - 1, 4u) << "zero bytes after the text";
        EXPECT_TRUE(QZ2::isValidUtf8(text.substr(0, end + 1)));
    }
}

} // namespace
