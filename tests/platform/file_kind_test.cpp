/*
 * Checks how a path is classed as CSV, web page or other, using real files in a temporary folder.
 * The first test varies names and leading bytes; the second uses folders, links and pipes, where
 * the kind of file system entry matters as well as the name.
 */
#include "platform/file_kind.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dexil {
namespace {

using test::TempFolder;

TEST(TextKind, IsToldByTheExtensionOrByAWebPagesFirstTag)
{
    TempFolder folder;
    // The name alone decides for a known extension, even if the file is empty. Otherwise the first
    // bytes may reveal a web page, after an optional byte order mark and blanks. Only the last
    // extension counts, so "page.htm.mdb" is no web page.
    const struct {
        const char* name;
        QByteArray bytes;
        TextKind kind;
    } cases[] = {
        {"terms.csv", "a,b\n", TextKind::Csv},
        {"TERMS.CSV", "a,b\n", TextKind::Csv},
        {"empty.csv", "", TextKind::Csv},
        {"page.htm", "<dl><dt>a</dl>\n", TextKind::WebPage},
        {"page.HTML", "", TextKind::WebPage},
        {"page.xhtml", "<?xml version='1.0'?>", TextKind::WebPage},
        {"download", "<!DOCTYPE html>\n<html>", TextKind::WebPage},
        {"with-bom", "\xEF\xBB\xBF\r\n\t <!doctype HTML>", TextKind::WebPage},
        {"plain-tag", "<HTML lang=\"en\">", TextKind::WebPage},
        {"bare-tag.php", "<html>", TextKind::WebPage},
        {"just-html", "<html", TextKind::WebPage},
        {"not-a-tag", "<htmlish>", TextKind::Other},
        {"text after", "notes <html>", TextKind::Other},
        {"notes.txt", "a,b\n", TextKind::Other},
        {"csv.mdb", "a,b\n", TextKind::Other},
        {"page.htm.mdb", "a", TextKind::Other},
        {"no-extension", "", TextKind::Other},
        {"zeros", QByteArray(16, '\0'), TextKind::Other},
        {"database", QByteArray("SQLite format 3\0", 16), TextKind::Other},
    };
    for (const auto& c : cases) {
        const QString path = folder.write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_EQ(textKind(path), c.kind) << c.name;
    }
}

TEST(TextKind, OnlyARegularFileIsEverLookedAt)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.csv"));
    // The link's target does not exist, so its .htm name must not be enough.
    ASSERT_TRUE(QFile::link(folder.file("gone.htm"), folder.file("link.htm")));
    // Opening a FIFO for reading normally blocks until a writer appears, so a check that opened
    // one would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe.csv")).constData(), 0600), 0);
    for (const char* name : {"folder.csv", "link.htm", "absent.csv", "pipe", "pipe.csv"})
        EXPECT_EQ(textKind(folder.file(name)), TextKind::Other) << name;
    // A link to a CSV file is that file.
    const QString csv = folder.write("terms.csv", "a,b\n");
    // The link has no extension, and the CSV text behind it does not start with a web page's tag,
    // so nothing marks it as CSV.
    ASSERT_TRUE(QFile::link(csv, folder.file("link-to-terms")));
    EXPECT_EQ(textKind(folder.file("link-to-terms")), TextKind::Other) << "told by its own name";
    ASSERT_TRUE(QFile::link(csv, folder.file("terms-link.csv")));
    EXPECT_EQ(textKind(folder.file("terms-link.csv")), TextKind::Csv);
}

} // namespace
} // namespace dexil
