// The notice drawn without the data folder is set in the face of the game's body
// text: its compiled-in letters are as wide as the data set's plain font draws them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "framework/app/DataFaultScreen.h"
#include "tests/e2e/FirstFrameRun.h"

namespace {

// Character code -> advance of the built data set's body font.
std::map<int, int> bodyAdvances()
{
    std::ifstream in(kv::test::buildRoot() / "data" / "fonts" / "plain16_dark.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    std::map<int, int> out;
    static const std::regex entry(R"re(<char c="(\d+)"[^>]* width="(\d+)")re");
    for (std::sregex_iterator it(file.begin(), file.end(), entry), end; it != end; ++it)
        out[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    return out;
}

TEST(NoticeFace, TheNoticesLettersAreTheBodyFontsLetters)
{
    const std::map<int, int> body = bodyAdvances();
    ASSERT_GT(body.size(), 90u) << "the body font's description read";
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789'\".,:/-?";
    int noticeLine = 0;
    int bodyLine = 0;
    for (const char c : letters) {
        const auto found = body.find(static_cast<unsigned char>(c));
        ASSERT_NE(found, body.end()) << c;
        const int notice = QZ2::NoticeText::width(std::string(1, c));
        EXPECT_LE(std::abs(notice - found->second), 1) << "'" << c << "': " << notice << " px in the notice, "
                                                       << found->second << " px in the game's texts";
        noticeLine += notice;
        bodyLine += found->second;
    }
    EXPECT_LE(std::abs(noticeLine - bodyLine), letters.size() / 10) << "a line of them as wide";
}

} // namespace
