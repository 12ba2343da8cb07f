/*
 * Reads a table of libraries and judges the includes of a source tree by it. readLayerTable turns
 * each table line into a Library and throws a TableError for a wrong one, so checkTree can rely on
 * unique names and on allowed names that exist. checkTree finds the library of a file by its
 * closest place, picks out include lines as plain text, finds the library of the included header
 * and compares the two. Quoted headers are looked up by path, angled ones by Qt module. The
 * helpers keep no changing state, so calls do not affect one another.
 */
#include "layer_rules.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

namespace dexil::layers {

namespace {

// A carriage return counts as a blank, so a table with Windows line endings reads the same. Text
// of blanks alone gives an empty string.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Any run of white space separates two words, so blank text gives an empty list; readLayerTable
// uses that to notice an empty column.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// Two bars give three pieces, empty ones included: "low | low/ |" becomes "low", "low/" and "",
// while "low | low/" gives only two. This lets readLayerTable insist on the second bar even for a
// library that may include nothing.
std::vector<std::string> columns(const std::string& line)
{
    std::vector<std::string> result;
    std::string::size_type start = 0;
    for (;;) {
        const auto bar = line.find('|', start);
        // When no bar is left, the length is npos - start, which substr cuts down to the end of
        // the line.
        result.push_back(trimmed(line.substr(start, bar - start)));
        if (bar == std::string::npos)
            return result;
        start = bar + 1;
    }
}

bool isQtModule(const std::string& place)
{
    return place.size() > 2 && place.front() == '<' && place.back() == '>';
}

// How closely `place` holds `file` (a path from the source root with '/'):
// none when it does not; a stem pattern holds more closely than any folder,
// and a deeper folder than a shallower one.
std::optional<std::size_t> closeness(const std::string& place, const std::string& file)
{
    // A Qt module is not a path; libraryOfQtModule matches these places instead.
    if (isQtModule(place))
        return std::nullopt;
    if (place.size() > 2 && place.ends_with(".*")) {
        const std::string stem = place.substr(0, place.size() - 2);
        const auto dot = file.rfind('.');
        const auto slash = file.rfind('/');
        // A dot before the last slash belongs to a folder name, as in "a.b/file", and starts no
        // ending.
        const bool hasEnding =
            dot != std::string::npos && (slash == std::string::npos || dot > slash);
        // The stem runs up to the last dot, so "high/window.*" holds "high/window.h" and
        // "high/window.cpp" but not "high/window.inc.h".
        if (hasEnding && file.substr(0, dot) == stem)
            return std::string::npos; // closest of all
        return std::nullopt;
    }
    // This compares characters, not path parts: the slash at the end of "low/" is what keeps
    // "lower/x.h" out. The length stands for the depth; for "platform/widgets/a.h" the place
    // "platform/" scores 9 and "platform/widgets/" scores 17.
    if (file.starts_with(place))
        return place.size();
    return std::nullopt;
}

// Null when no place holds the file. Otherwise the pointer leads into table.libraries and is good
// only as long as that vector is not changed.
const Library* libraryOfFile(const LayerTable& table, const std::string& file)
{
    const Library* best = nullptr;
    std::size_t bestCloseness = 0;
    for (const Library& library : table.libraries) {
        for (const std::string& place : library.places) {
            const std::optional<std::size_t> c = closeness(place, file);
            // The score must be strictly higher, so of two equal places the one earlier in the
            // table wins. A stem match scores npos, the largest size_t, which no folder's length
            // can beat.
            if (c && (!best || *c > bestCloseness)) {
                best = &library;
                bestCloseness = *c;
            }
        }
    }
    return best;
}

// The module must match a place whole, brackets included; the first library that lists it wins,
// and null means that none does.
const Library* libraryOfQtModule(const LayerTable& table, const std::string& module)
{
    for (const Library& library : table.libraries) {
        for (const std::string& place : library.places) {
            if (place == "<" + module + ">")
                return &library;
        }
    }
    return nullptr;
}

// The Qt module of an angle include: "QtWidgets" for <QtWidgets/QLabel>,
// <QtWidgets>, or <QLabel> when the module's folder holds that header.
std::optional<std::string> qtModuleOf(const std::string& header, const LayerTable& table,
                                      const QtHeaderFolders& qtHeaders)
{
    // Without a slash, find gives npos and the whole header is kept, so <QtWidgets> and
    // <QtWidgets/QLabel> both give "QtWidgets".
    const std::string module = header.substr(0, header.find('/'));
    if (libraryOfQtModule(table, module))
        return module;
    if (header.find('/') != std::string::npos || !header.starts_with("Q"))
        return std::nullopt;
    for (const auto& [name, folder] : qtHeaders) {
        // With an error_code, a missing or unreadable folder counts as not holding the header; the
        // other overload could throw and end the whole check.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / header, error))
            return name;
    }
    return std::nullopt;
}

// A set is walked in sorted order, so the message does not depend on the order in the table line.
std::string joined(const std::set<std::string>& names)
{
    if (names.empty())
        return "no other library";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string ruleOf(const LayerTable& table, const Library& library)
{
    return library.name + " may include " + joined(library.mayInclude) + " (" + table.path + ":" +
           std::to_string(library.line) + ")";
}

} // namespace

LayerTable readLayerTable(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in)
        throw TableError("cannot read the layer table " + path.string());
    LayerTable table;
    table.path = path.filename().string();
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // The comment is cut off before trimming, so a line that holds only a comment counts as
        // blank. It still raises the number, which keeps messages true to the file.
        const std::string text = trimmed(line.substr(0, line.find('#')));
        if (text.empty())
            continue;
        const std::vector<std::string> parts = columns(text);
        const std::string where = path.string() + ":" + std::to_string(number) + ": ";
        // The third column may be empty, the first must be exactly one word and the second at
        // least one.
        if (parts.size() != 3 || words(parts[0]).size() != 1 || words(parts[1]).empty())
            throw TableError(where + "expected \"name | files | libraries it may include\"");
        Library library{parts[0], words(parts[1]), {}, number};
        for (const std::string& name : words(parts[2]))
            library.mayInclude.insert(name);
        for (const Library& other : table.libraries) {
            if (other.name == library.name)
                throw TableError(where + library.name + " is already on line " +
                                 std::to_string(other.line));
        }
        table.libraries.push_back(std::move(library));
    }
    // Allowed names are checked only once all lines are read, so a library may name one that
    // stands further down.
    for (const Library& library : table.libraries) {
        for (const std::string& name : library.mayInclude) {
            const bool known = std::any_of(table.libraries.begin(), table.libraries.end(),
                                           [&](const Library& l) { return l.name == name; });
            if (!known)
                throw TableError(path.string() + ":" + std::to_string(library.line) + ": " +
                                 library.name + " may include " + name +
                                 ", which is no library of the table");
        }
    }
    return table;
}

namespace {

// The header an #include line names and whether it is quoted ("x") rather
// than angled (<x>); nothing for any other line.
struct IncludeLine {
    bool quoted = false;
    std::string header;
};

std::optional<IncludeLine> includeOf(const std::string& line)
{
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
    };
    skipBlanks();
    if (at >= line.size() || line[at] != '#')
        return std::nullopt;
    ++at;
    skipBlanks();
    static const std::string keyword = "include";
    // A line that ends too soon simply compares unequal here. "#include_next" passes this test but
    // is turned away below, where a quote or an angle bracket must follow.
    if (line.compare(at, keyword.size(), keyword) != 0)
        return std::nullopt;
    at += keyword.size();
    skipBlanks();
    if (at >= line.size() || (line[at] != '"' && line[at] != '<'))
        return std::nullopt;
    const bool quoted = line[at] == '"';
    // For "  #  include   <QLabel>" the bracket is at 15 and its partner at 22, so the header is
    // the 6 characters from 16 on. An empty name gives nothing.
    const std::size_t end = line.find_first_of("\">", at + 1);
    if (end == std::string::npos || end == at + 1)
        return std::nullopt;
    return IncludeLine{quoted, line.substr(at + 1, end - at - 1)};
}

} // namespace

std::vector<std::string> checkTree(const LayerTable& table, const std::filesystem::path& sourceRoot,
                                   const QtHeaderFolders& qtHeaders)
{
    namespace fs = std::filesystem;
    const std::string rootName = sourceRoot.filename().string();

    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot)) {
        // The files of the root itself (its CMakeLists.txt) belong to no library.
        if (entry.is_regular_file() && entry.path().parent_path() != sourceRoot)
            files.push_back(entry.path());
    }
    // The directory iterator promises no order; sorting makes the messages come out the same on
    // each run.
    std::sort(files.begin(), files.end());

    std::vector<std::string> problems;
    for (const fs::path& file : files) {
        const std::string relative = file.lexically_relative(sourceRoot).generic_string();
        const std::string shown = rootName + "/" + relative;
        const Library* library = libraryOfFile(table, relative);
        // Such a file has no rule to judge its includes by, so it gets this one message and is not
        // read.
        if (!library) {
            problems.push_back(shown + ": belongs to no library of " + table.path);
            continue;
        }
        std::ifstream in(file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            const std::optional<IncludeLine> include = includeOf(line);
            if (!include)
                continue;
            const bool quoted = include->quoted;
            const std::string& header = include->header;
            const Library* included = nullptr;
            std::string what;
            if (quoted) {
                // A name without a folder is the including file's neighbour.
                std::string path = header;
                if (header.find('/') == std::string::npos) {
                    const fs::path folder = fs::path(relative).parent_path();
                    if (!fs::exists(sourceRoot / folder / header))
                        continue; // made by the build, such as the version header
                    // The neighbour is judged by its full path, since a stem pattern can put two
                    // files of one folder into different libraries.
                    path = (folder / header).generic_string();
                }
                // A header with a folder is taken from the source root and judged by its path
                // alone; whether the file exists is not asked.
                included = libraryOfFile(table, path);
                if (!included) {
                    problems.push_back(shown + ":" + std::to_string(number) + ": #include \"" +
                                       header + "\" is in no library of " + table.path);
                    continue;
                }
                what = "\"" + header + "\"";
            } else {
                const std::optional<std::string> module = qtModuleOf(header, table, qtHeaders);
                if (!module)
                    continue; // the standard library, SQLite, Qt Core and the like
                included = libraryOfQtModule(table, *module);
                // qtModuleOf can also name a module known only from qtHeaders, which no library of
                // the table lists.
                if (!included)
                    continue; // a module the table does not police
                what = "<" + header + ">";
            }
            // Both pointers lead into the same table, so equal addresses mean the same library,
            // which may always include its own files.
            if (included == library || library->mayInclude.contains(included->name))
                continue;
            problems.push_back(shown + ":" + std::to_string(number) + ": #include " + what +
                               " is in " + included->name + ", but " + ruleOf(table, *library));
        }
    }
    return problems;
}

} // namespace dexil::layers
