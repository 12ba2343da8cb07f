/*
 * Tests the layer table reader, the tree check and the command-line program on files written to
 * scratch folders. Most tree tests start from CleanTree, which gives no message, and replace or
 * add one file, so that a single known message must come out. The expected texts use the project's
 * own table, read once by projectTable, and take line numbers from it through tableLine. Other
 * tests feed small tables to readLayerTable, and the last one compares the project's table with
 * the one on the developer page.
 */
#include "layer_rules.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dexil::layers {
namespace {

namespace fs = std::filesystem;

// A scratch folder, removed with everything in it afterwards.
class Scratch {
public:
    // mkdtemp writes the final name over the six X characters, so it needs a string of its own
    // that it may change. Each test gets a new folder and cannot meet the files of another.
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "dexil-layers-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~Scratch()
    {
        // An exception that leaves a destructor ends the program, so a failed removal is ignored.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, and while the other object still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const fs::path& path() const { return path_; }

    // Makes the folders in between and replaces a file that is already there, which writeTree
    // relies on. Binary mode writes the text byte for byte, so line ends stay as the test gives
    // them.
    fs::path write(const std::string& name, const std::string& text) const
    {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    fs::path path_;
};

// A file of a source tree and its text.
struct SourceFile {
    std::string name; // from the tree's root, as "publish/page_writer.cpp"
    std::string text;
};

// A small tree that keeps to the table: logic, its window file beside it,
// a window library and the program over them.
const std::vector<SourceFile> CleanTree = {
    {"CMakeLists.txt", "add_subdirectory(publish)\n"},
    {"platform/dexil_error.h", "#pragma once\n#include <QString>\n"},
    {"platform/widgets/twips_frame.h", "#include \"platform/dexil_error.h\"\n#include <QFrame>\n"},
    {"records/record_store.h", "#pragma once\n#include \"platform/dexil_error.h\"\n"},
    {"settings/settings.h", "#include \"platform/dexil_error.h\"\n"},
    {"session/session.h",
     "#include \"records/record_store.h\"\n#include \"settings/settings.h\"\n"},
    {"publish/page_writer.h", "#pragma once\n#include \"records/record_store.h\"\n"},
    {"publish/page_writer.cpp",
     "#include \"page_writer.h\"\n\n#include \"platform/dexil_error.h\"\n"
     "#include <QString>\n#include <vector>\n#include \"dexil_version.h\"\n"},
    {"publish/publish_dialog.h", "#include \"platform/widgets/twips_frame.h\"\n"},
    {"publish/publish_dialog.cpp", "#include \"publish_dialog.h\"\n#include \"page_writer.h\"\n"
                                   "#include \"session/session.h\"\n#include <QLabel>\n"
                                   "#include <QtWidgets/QComboBox>\n"},
    {"dialogs/about_box.cpp",
     "#include \"publish/publish_dialog.h\"\n#include \"session/session.h\"\n"},
    {"cli/publish_command.cpp",
     "#include \"publish/page_writer.h\"\n#include \"session/session.h\"\n"},
};

// A stand-in for Qt's header folders: a class header of each module.
QtHeaderFolders fakeQt(const Scratch& scratch)
{
    // Empty files are enough, because the check only asks whether the header exists. Qt headers
    // left out here, such as QString and QFrame, lead to no module when included by their bare
    // name and are passed over.
    scratch.write("qt/QtWidgets/QLabel", "");
    scratch.write("qt/QtWidgets/QComboBox", "");
    scratch.write("qt/QtGui/QColor", "");
    return {{"QtWidgets", scratch.path() / "qt/QtWidgets"}, {"QtGui", scratch.path() / "qt/QtGui"}};
}

// The clean tree with `changed` replacing or adding files, under scratch/src.
fs::path writeTree(const Scratch& scratch, const std::vector<SourceFile>& changed)
{
    for (const SourceFile& file : CleanTree)
        scratch.write("src/" + file.name, file.text);
    // The changed files must be written after the clean ones: for a name in both lists the later
    // text is the one that stays.
    for (const SourceFile& file : changed)
        scratch.write("src/" + file.name, file.text);
    return scratch.path() / "src";
}

// The table is read on the first call and kept for the whole run. That call comes before main,
// while PublishRule is being built, so the table must be readable by then; an exception at that
// point would end the program before any test ran.
const LayerTable& projectTable()
{
    static const LayerTable table = readLayerTable(DEXIL_LAYER_TABLE);
    return table;
}

// The line of the project's table that holds `library`.
std::string tableLine(const std::string& library)
{
    // Line numbers are looked up rather than written into the expected messages, so adding a
    // comment or a library to the table does not break the tests.
    for (const Library& l : projectTable().libraries) {
        if (l.name == library)
            return "allowed_includes.txt:" + std::to_string(l.line);
    }
    // This text matches no real message, so the comparison fails and shows which library was not
    // found.
    return "no line for " + library;
}

// An empty result also covers the quiet cases in CleanTree: the CMakeLists.txt of the root,
// "dexil_version.h", which has no file beside page_writer.cpp, and headers such as <vector> that
// belong to no policed module. The broken cases build on this, since a message from the clean tree
// would show up in each of them.
TEST(LayerCheck, AcceptsATreeThatKeepsToTheTable)
{
    Scratch scratch;
    const fs::path src = writeTree(scratch, {});
    EXPECT_EQ(checkTree(projectTable(), src, fakeQt(scratch)), std::vector<std::string>());
}

// One file to put into the clean tree and the complete message it must cause. The name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct BrokenTreeCase {
    const char* name;
    SourceFile file;
    std::string expected; // the one message
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BrokenTreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class LayerCheckBroken : public testing::TestWithParam<BrokenTreeCase> {};

TEST_P(LayerCheckBroken, NamesTheFileTheLineAndTheRule)
{
    Scratch scratch;
    const fs::path src = writeTree(scratch, {GetParam().file});
    // Comparing the whole list, not searching in it, also proves that the changed file causes no
    // second message.
    EXPECT_EQ(checkTree(projectTable(), src, fakeQt(scratch)),
              std::vector<std::string>{GetParam().expected});
}

// The allowed libraries are written out in sorted order, as the check prints them. When the
// table's line for dexil_publish changes what it allows, this text must change too.
const std::string PublishRule =
    "dexil_publish may include dexil_platform, dexil_records (" + tableLine("dexil_publish") + ")";

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerCheckBroken,
    testing::Values(
        BrokenTreeCase{"LogicIncludesTheSession",
                       {"publish/page_writer.cpp",
                        "#include \"page_writer.h\"\n\n#include \"session/session.h\"\n"},
                       "src/publish/page_writer.cpp:3: #include \"session/session.h\" is in "
                       "dexil_session, but " +
                           PublishRule},
        BrokenTreeCase{"LogicIncludesItsWindowNeighbour",
                       {"publish/page_writer.h", "#pragma once\n#include \"publish_dialog.h\"\n"},
                       "src/publish/page_writer.h:2: #include \"publish_dialog.h\" is in "
                       "dexil_publish_window, but " +
                           PublishRule},
        BrokenTreeCase{"LogicIncludesQtWidgetsByModule",
                       {"publish/page_writer.h", "#pragma once\n#include <QtWidgets/QLabel>\n"},
                       "src/publish/page_writer.h:2: #include <QtWidgets/QLabel> is in "
                       "Qt6::Widgets, but " +
                           PublishRule},
        BrokenTreeCase{"LogicIncludesAWidgetsClassHeader",
                       {"records/record_store.h", "  #  include   <QLabel>\n"},
                       "src/records/record_store.h:1: #include <QLabel> is in Qt6::Widgets, but "
                       "dexil_records may include dexil_platform, dexil_platform_sqlite (" +
                           tableLine("dexil_records") + ")"},
        BrokenTreeCase{
            "PlatformIncludesUpwards",
            {"platform/clock.h", "#pragma once\n\n\n#include \"records/record_store.h\"\n"},
            "src/platform/clock.h:4: #include \"records/record_store.h\" is in "
            "dexil_records, but dexil_platform may include no other library (" +
                tableLine("dexil_platform") + ")"},
        BrokenTreeCase{"PlatformIncludesItsWidgets",
                       {"platform/clock.h", "#include \"platform/widgets/twips_frame.h\"\n"},
                       "src/platform/clock.h:1: #include \"platform/widgets/twips_frame.h\" is in "
                       "dexil_platform_widgets, but dexil_platform may include no other library (" +
                           tableLine("dexil_platform") + ")"},
        BrokenTreeCase{"CliIncludesAWindow",
                       {"cli/publish_command.cpp", "#include \"publish/publish_dialog.h\"\n"},
                       "src/cli/publish_command.cpp:1: #include \"publish/publish_dialog.h\" is in "
                       "dexil_publish_window, but dexil_cli may include dexil_csv, dexil_import, "
                       "dexil_platform, dexil_print, dexil_publish, dexil_records, dexil_session, "
                       "dexil_settings, dexil_webimport (" +
                           tableLine("dexil_cli") + ")"},
        BrokenTreeCase{"IncludeOfNoLibrary",
                       {"session/session.cpp", "#include \"nowhere/thing.h\"\n"},
                       "src/session/session.cpp:1: #include \"nowhere/thing.h\" is in no library "
                       "of allowed_includes.txt"},
        BrokenTreeCase{"FileOfNoLibrary",
                       {"spare/spare.cpp", "int spare;\n"},
                       "src/spare/spare.cpp: belongs to no library of allowed_includes.txt"}),
    [](const auto& named) { return std::string(named.param.name); });

// The command the test runs, its exit code and what it printed.
struct CheckRun {
    // Stays -1 when the command could not be started or did not exit normally, which differs from
    // the program's own codes 0, 1 and 2.
    int exitCode = -1;
    std::string output;
};

CheckRun runCheck(const fs::path& table, const fs::path& src)
{
    // The single quotes keep a path with blanks as one argument, and 2>&1 sends error messages
    // into the same pipe, where the test for a missing table looks for them. No Qt folders are
    // passed, so the program knows Qt headers only by a module name in the include.
    const std::string command = std::string("'") + DEXIL_LAYER_CHECK + "' '" + table.string() +
                                "' '" + src.string() + "' 2>&1";
    CheckRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    // The output is read to its end before pclose; closing the pipe earlier could stop a program
    // that is still writing.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code itself. WEXITSTATUS has a meaning only when
    // WIFEXITED holds, so an end by a signal gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(LayerCheckProgram, FailsOnOneIncludeAgainstTheTableAndSaysWhere)
{
    Scratch scratch;
    const fs::path src =
        writeTree(scratch, {{"csv/csv_reader.cpp", "#include \"platform/dexil_error.h\"\n"
                                                   "#include \"dialogs/about_box.h\"\n"}});
    const CheckRun run = runCheck(DEXIL_LAYER_TABLE, src);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output,
              "src/csv/csv_reader.cpp:2: #include \"dialogs/about_box.h\" is in "
              "dexil_dialogs, but dexil_csv may include dexil_platform, dexil_records (" +
                  tableLine("dexil_csv") +
                  ")\n"
                  "1 include(s) against the layers\n");
}

TEST(LayerCheckProgram, PassesATreeThatKeepsToTheTable)
{
    Scratch scratch;
    const CheckRun run = runCheck(DEXIL_LAYER_TABLE, writeTree(scratch, {}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "every include keeps to the layers\n");
}

// The table is read before the source folder is looked at, so the missing file decides the exit
// code. Only part of the message is compared, as the rest holds the scratch path.
TEST(LayerCheckProgram, RefusesATableItCannotRead)
{
    Scratch scratch;
    const CheckRun run = runCheck(scratch.path() / "missing.txt", writeTree(scratch, {}));
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("cannot read the layer table"), std::string::npos) << run.output;
}

// A whole table with one mistake, and the message that must follow the table's path.
struct BadTableCase {
    const char* name;
    std::string table;
    std::string expected; // the end of the message, after the table's path
};

void PrintTo(const BadTableCase& c, std::ostream* out)
{
    *out << c.name;
}

class LayerTableBad : public testing::TestWithParam<BadTableCase> {};

// Errors carry the full path of the table, unlike the messages of checkTree, which use its file
// name only. Another type of exception is not caught here and fails the test.
TEST_P(LayerTableBad, IsRefusedWithItsLine)
{
    Scratch scratch;
    const fs::path table = scratch.write("table.txt", GetParam().table);
    try {
        readLayerTable(table);
        FAIL() << "the table was taken";
    } catch (const TableError& error) {
        EXPECT_EQ(std::string(error.what()), table.string() + GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerTableBad,
    testing::Values(BadTableCase{"UnknownLibrary",
                                 "# a comment\nlow | low/ |\nhigh | high/ | low lwo\n",
                                 ":3: high may include lwo, which is no library of the table"},
                    BadTableCase{"SameLibraryTwice", "low | low/ |\n\nlow | other/ |\n",
                                 ":3: low is already on line 1"},
                    BadTableCase{"NoFiles", "low | | \n",
                                 ":1: expected \"name | files | libraries it may include\""},
                    BadTableCase{"TwoColumns", "low | low/\n",
                                 ":1: expected \"name | files | libraries it may include\""}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(LayerTable, ReadsNamesFilesAndTheLibrariesTheyMayInclude)
{
    Scratch scratch;
    const fs::path path = scratch.write(
        "table.txt", "low | low/ | # the bottom\n\nhigh | high/ high/window.* | low\n");
    const LayerTable table = readLayerTable(path);
    ASSERT_EQ(table.libraries.size(), 2u);
    EXPECT_EQ(table.path, "table.txt");
    EXPECT_EQ(table.libraries[0].name, "low");
    EXPECT_TRUE(table.libraries[0].mayInclude.empty());
    EXPECT_EQ(table.libraries[1].line, 3);
    EXPECT_EQ(table.libraries[1].places, (std::vector<std::string>{"high/", "high/window.*"}));
    EXPECT_EQ(table.libraries[1].mayInclude, std::set<std::string>{"low"});
}

// The table of the developer page, by library: the libraries of each row,
// in the page's short names ("records", "Qt Widgets") made whole.
std::map<std::string, std::set<std::string>> pageTable(const fs::path& page)
{
    std::ifstream in(page);
    std::map<std::string, std::set<std::string>> rows;
    bool inRule = false;
    for (std::string line; std::getline(in, line);) {
        // Only the rows below the heading that starts with "### (a)" are taken; the next heading
        // of that level ends the section.
        if (line.starts_with("### "))
            inRule = line.starts_with("### (a)");
        if (!inRule || !line.starts_with("| `dexil_"))
            continue;
        // The name starts at index 3, after the bar, the blank and the backtick. The row "|
        // `dexil_csv` | platform, records |" gives the key "dexil_csv" with "dexil_platform" and
        // "dexil_records".
        const auto nameEnd = line.find('`', 3);
        const std::string name = line.substr(3, nameEnd - 3);
        const auto bar = line.find('|', nameEnd);
        std::string rest = line.substr(bar + 1, line.rfind('|') - bar - 1);
        // Asking for the row creates it, so a library marked "(no other library)" keeps an empty
        // set, just as it has in the table, instead of being absent.
        std::set<std::string>& allowed = rows[name];
        std::istringstream items(rest);
        for (std::string item; std::getline(items, item, ',');) {
            item = item.substr(item.find_first_not_of(' '));
            item = item.substr(0, item.find_last_not_of(' ') + 1);
            if (item == "(no other library)")
                continue;
            allowed.insert(item.starts_with("Qt ") ? "Qt6::" + item.substr(3) : "dexil_" + item);
        }
    }
    return rows;
}

// The page is read only for rows whose name starts with "dexil_", so the table's own entries for
// Qt modules are left out before comparing. Equal maps mean that neither side has a library or an
// allowed include that the other lacks.
TEST(LayerTable, IsTheTableTheDeveloperPageShows)
{
    std::map<std::string, std::set<std::string>> table;
    for (const Library& library : projectTable().libraries) {
        if (!library.name.starts_with("Qt6::"))
            table[library.name] = library.mayInclude;
    }
    EXPECT_EQ(pageTable(DEXIL_ARCHITECTURE_PAGE), table);
}

} // namespace
} // namespace dexil::layers
