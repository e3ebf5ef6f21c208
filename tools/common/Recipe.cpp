/*
 * Turns line-based source text into statements that callers query by verb, position or option key,
 * and holds the file helpers around them. Recipe::read passes each line through splitWords and
 * sorts the words into plain ones and options; values stay text until a Statement accessor sends
 * them to parseNumber. Absent or malformed values yield the caller's fallback without a message.
 * BuildRecord writes through writeFileAtomically, which creates the parent folders, fills a
 * neighbouring temporary file and renames it over the target.
 */
#include "tools/common/Recipe.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace kvtools {

namespace fs = std::filesystem;

const std::string& Statement::verb() const
{
    // Static, so the returned reference stays valid for a statement without words.
    static const std::string none;
    return words.empty() ? none : words.front();
}

std::string Statement::word(size_t index, const std::string& fallback) const
{
    return index < words.size() ? words[index] : fallback;
}

double Statement::number(size_t index, double fallback) const
{
    // A missing word and one that is not a number give the same fallback.
    return index < words.size() ? parseNumber(words[index], fallback) : fallback;
}

std::string Statement::option(const std::string& key, const std::string& fallback) const
{
    const auto found = options.find(key);
    return found == options.end() ? fallback : found->second;
}

double Statement::optionNumber(const std::string& key, double fallback) const
{
    const auto found = options.find(key);
    return found == options.end() ? fallback : parseNumber(found->second, fallback);
}

std::string Statement::where() const { return file + ":" + std::to_string(line) + ": "; }

namespace {

// Splits a line into words; a double-quoted stretch keeps its blanks.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string current;
    bool quoted = false;
    // Tells a started word from none at all, so that "" in the source still yields an empty word.
    bool any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // "#" opens a comment at the start of a line or before a blank; a colour
        // such as "#FFAA00" is a word.
        const bool commentMark = c == '#' && !any &&
                                 (words.empty() || i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t');
        if (c == '"') {
            // Quotes are dropped and do not split a word: key="a b" comes out as the single word
            // key=a b.
            quoted = !quoted;
            any = true;
        } else if (!quoted && commentMark) {
            break;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
            if (any)
                words.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    // The last word has no blank after it; an unclosed quote also ends here, with the rest of the
    // line in its word.
    if (any)
        words.push_back(current);
    return words;
}

} // namespace

std::optional<Recipe> Recipe::read(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return std::nullopt;
    }
    Recipe recipe;
    recipe.path = path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so where() gives the line number an editor shows.
        ++number;
        std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        Statement statement;
        statement.file = path;
        statement.line = number;
        for (std::string& w : words) {
            // The split is at the first "=", so a=b=c gives key a and value b=c. The first word
            // stays plain even with "=" in it, which gives every stored statement a verb. A
            // repeated key keeps its last value.
            const size_t eq = w.find('=');
            // A colour such as "#FF0000" or a note is a plain word; only a
            // leading name followed by "=" makes an option.
            if (eq != std::string::npos && eq > 0 && !statement.words.empty())
                statement.options[w.substr(0, eq)] = w.substr(eq + 1);
            else
                statement.words.push_back(std::move(w));
        }
        recipe.statements.push_back(std::move(statement));
    }
    return recipe;
}

// The pointer refers into `statements`, so it lasts only while the recipe lives and that vector is
// unchanged; the same holds for those from all().
const Statement* Recipe::find(const std::string& verb) const
{
    for (const Statement& s : statements)
        if (s.verb() == verb)
            return &s;
    return nullptr;
}

std::vector<const Statement*> Recipe::all(const std::string& verb) const
{
    std::vector<const Statement*> out;
    for (const Statement& s : statements)
        if (s.verb() == verb)
            out.push_back(&s);
    return out;
}

double parseNumber(const std::string& text, double fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed: "12px" stops at the p and gives the fallback, not 12.
    return (end && *end == '\0') ? value : fallback;
}

unsigned parseColour(const std::string& text, unsigned fallback)
{
    if (text.size() != 7 && text.size() != 9)
        return fallback;
    if (text[0] != '#')
        return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
    if (!end || *end != '\0')
        return fallback;
    // Six digits gain a full alpha byte: #FF8000 is read as 0xFF8000 and becomes 0xFF8000FF. Eight
    // digits already end in alpha.
    return text.size() == 7 ? unsigned(value << 8) | 0xFFu : unsigned(value);
}

bool BuildRecord::write(const std::string& stamp, const std::string& depfile) const
{
    std::string text = stamp + ":";
    for (const std::string& input : inputs) {
        text += " \\\n  ";
        // Absolute, normalised paths do not depend on the folder the tool ran in; a blank is
        // escaped because it would otherwise separate two inputs.
        for (char c : fs::absolute(input).lexically_normal().string()) {
            if (c == ' ')
                text += '\\';
            text += c;
        }
    }
    text += "\n";
    // The stamp comes last and only after the depfile succeeded, so a new stamp never stands
    // without its list of inputs.
    return writeFileAtomically(depfile, text) && writeFileAtomically(stamp, "made\n");
}

bool makeParentFolders(const std::string& file)
{
    std::error_code error;
    // A bare file name has no parent and succeeds with nothing to create, as does a folder that
    // already exists.
    const fs::path parent = fs::path(file).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, error);
    return !error;
}

std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string findFontFile(const std::string& name, const std::string& folder)
{
    if (fs::path(name).is_absolute())
        return fs::exists(name) ? name : std::string();
    std::error_code error;
    // The first match in directory order wins, and that order is unspecified, so font file names
    // should be unique under the folder. An unreadable folder ends the search as not found.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file() && it->path().filename() == name)
            return it->path().string();
    return {};
}

std::string joinPath(const std::string& folder, const std::string& relative)
{
    if (folder.empty())
        return relative;
    // An absolute second path replaces the folder; otherwise "a/b" with "../c.txt" gives
    // "a/c.txt".
    return (fs::path(folder) / relative).lexically_normal().string();
}

std::optional<std::string> readText(const std::string& path)
{
    // Binary mode keeps the line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    if (!makeParentFolders(path))
        return false;
    // The temporary file sits in the target's own folder, because a rename cannot cross file
    // systems. The inner scope closes the stream, and so flushes it, before the rename.
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), std::streamsize(bytes.size())))
            return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error)
        std::cerr << path << ": cannot be written: " << error.message() << "\n";
    return !error;
}

} // namespace kvtools
