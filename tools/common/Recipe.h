#pragma once
// The text format of the data set's sources (font, picture and sound recipes):
// one statement a line, words separated by blanks, "#" starts a comment, a word
// in double quotes may hold blanks, and "key=value" words are options. Read by
// the data tools at build time only; errors name the file and line.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kvtools {

struct Statement {
    std::string file;
    int line = 0;
    std::vector<std::string> words;             // plain words, the first is the verb
    std::map<std::string, std::string> options; // key=value words

    [[nodiscard]] const std::string& verb() const;
    [[nodiscard]] std::string word(size_t index, const std::string& fallback = "") const;
    [[nodiscard]] double number(size_t index, double fallback = 0.0) const;
    [[nodiscard]] std::string option(const std::string& key, const std::string& fallback = "") const;
    [[nodiscard]] double optionNumber(const std::string& key, double fallback) const;
    [[nodiscard]] bool hasOption(const std::string& key) const { return options.count(key) != 0; }
    // "file:line: " for messages.
    [[nodiscard]] std::string where() const;
};

struct Recipe {
    std::string path;
    std::vector<Statement> statements;

    // Reads a recipe; nullopt (with a message on stderr) when unreadable.
    static std::optional<Recipe> read(const std::string& path);
    // The first statement with the verb, or null.
    [[nodiscard]] const Statement* find(const std::string& verb) const;
    [[nodiscard]] std::vector<const Statement*> all(const std::string& verb) const;
};

// Parses a number; throws nothing, gives the fallback on bad text.
double parseNumber(const std::string& text, double fallback);
// "#RRGGBB" or "#RRGGBBAA" into 0xRRGGBBAA; the fallback on bad text.
unsigned parseColour(const std::string& text, unsigned fallback);

// The tool's inputs, written as a Ninja depfile so that an edit to any of them
// remakes the outputs, and the stamp that stands for the outputs.
class BuildRecord {
public:
    void addInput(const std::string& path) { inputs.push_back(path); }
    // Writes the depfile (target: inputs) and touches the stamp; false on error.
    bool write(const std::string& stamp, const std::string& depfile) const;

private:
    std::vector<std::string> inputs;
};

// Creates the folders above a file.
bool makeParentFolders(const std::string& file);
// The folder part of a path ("" for none).
std::string folderOf(const std::string& path);
// The font file of that name anywhere under `folder` (an absolute name as it is); ""
// when there is none.
std::string findFontFile(const std::string& name, const std::string& folder);
// Joins a folder and a relative path.
std::string joinPath(const std::string& folder, const std::string& relative);
// Reads a whole text file.
std::optional<std::string> readText(const std::string& path);
// Writes a file whole (through a temporary name); false on error.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

} // namespace kvtools
