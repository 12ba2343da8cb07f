#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace dexil::layers {

// A line of the table: a library, the files that belong to it and the
// libraries whose files it may include.
struct Library {
    std::string name;
    std::vector<std::string> places; // "folder/", "folder/stem.*" or "<QtModule>"
    std::set<std::string> mayInclude;
    int line = 0; // in the table
};

struct LayerTable {
    std::string path; // as it is named in messages
    std::vector<Library> libraries;
};

// A table that cannot be read, or that names a library it does not hold.
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the table at `path`; a TableError names its line when it is wrong.
LayerTable readLayerTable(const std::filesystem::path& path);

// The folder of a Qt module's headers, by module ("QtWidgets"), so that a
// class header such as <QLabel> is known as one of the module's.
using QtHeaderFolders = std::map<std::string, std::filesystem::path>;

// Every include of the files under `sourceRoot` that the table does not
// allow, one message each: the file (named from the folder that holds
// `sourceRoot`, as "src/publish/x.cpp"), the line, the include and the rule
// it breaks. Also a file under `sourceRoot` that belongs to no library.
// Empty when every include keeps to the table.
std::vector<std::string> checkTree(const LayerTable& table, const std::filesystem::path& sourceRoot,
                                   const QtHeaderFolders& qtHeaders = {});

} // namespace dexil::layers
