// Checks every #include under a source folder against the layer table:
//   layer_check TABLE SOURCE_FOLDER [QtModule=HEADER_FOLDER ...]
// Prints each include the table does not allow and exits with 1; 0 when
// there is none, 2 when the table or the arguments are wrong.
#include "layer_rules.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace dexil::layers;
    if (argc < 3) {
        std::cerr << "usage: layer_check TABLE SOURCE_FOLDER [QtModule=HEADER_FOLDER ...]\n";
        return 2;
    }
    QtHeaderFolders qtHeaders;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::cerr << "layer_check: expected QtModule=HEADER_FOLDER, not " << argument << "\n";
            return 2;
        }
        qtHeaders[argument.substr(0, equals)] = argument.substr(equals + 1);
    }
    try {
        const LayerTable table = readLayerTable(argv[1]);
        if (!std::filesystem::is_directory(argv[2])) {
            std::cerr << "layer_check: no folder " << argv[2] << "\n";
            return 2;
        }
        const std::vector<std::string> problems = checkTree(table, argv[2], qtHeaders);
        for (const std::string& problem : problems)
            std::cout << problem << "\n";
        if (!problems.empty()) {
            std::cout << problems.size() << " include(s) against the layers\n";
            return 1;
        }
        std::cout << "every include keeps to the layers\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "layer_check: " << error.what() << "\n";
        return 2;
    }
}
