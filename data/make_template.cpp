// Builds an empty glossary database from the schema file at build time:
//   make_template <schema.sql> <output.mdb>
#include <cstdio>
#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <string>

// Runs the schema into a side file next to the output and renames it only after the script has
// succeeded and the database is closed, so a failed script leaves an earlier output as it was.
// Exit status 2 means a wrong argument count, 1 a failed step.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_template SCHEMA OUTPUT\n");
        return 2;
    }
    std::ifstream schemaFile(argv[1]);
    if (!schemaFile) {
        std::fprintf(stderr, "make_template: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream schema;
    schema << schemaFile.rdbuf();

    const std::string temporary = std::string(argv[2]) + ".part";
    // A failed run leaves its side file behind, and SQLite would open that one with its tables
    // instead of starting empty.
    std::remove(temporary.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "make_template: cannot create %s\n", temporary.c_str());
        return 1;
    }
    char* error = nullptr;
    // In DELETE mode the journal goes away at each commit, so the renamed file is complete by
    // itself.
    const std::string script = "PRAGMA journal_mode=DELETE;\n" + schema.str();
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "make_template: %s\n", error ? error : "schema failed");
        sqlite3_free(error);
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "make_template: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
