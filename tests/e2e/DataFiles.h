#pragma once
// A file of the built data set read whole, for the tests that look into its words.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kv::test {

// The file's bytes; empty when it cannot be read.
inline std::string readWhole(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace kv::test
