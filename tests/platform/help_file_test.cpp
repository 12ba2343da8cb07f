/*
 * Checks how help text is read and judged, first with small made-up pages and then with the
 * program's own help file. readHelpFile turns a file, and parseHelpText a string, into either a
 * failure or a document of topics, anchors and links. helpFileProblems then looks for mistakes
 * within a document that could be read, so a page may be readable and still have problems. The
 * last tests rely on both steps to hold the real file to its topics, links and wording.
 */
#include "platform/help_file.h"
#include "qt_printers.h"
#include "temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace dexil {

// Stands in the namespace of HelpTopic, outside the unnamed one, because GoogleTest finds it
// through its argument's type. A topic prints as {#print "Printing & the print file" [printing]}.
void PrintTo(const HelpTopic& topic, std::ostream* os)
{
    *os << "{#" << topic.id.toStdString() << " \"" << topic.title.toStdString() << "\" ["
        << topic.keywords.join(" | ").toStdString() << "]}";
}

namespace {

QString realHelpFile()
{
    // The build has to define DEXIL_HELP_FILE as a string literal, since QStringLiteral takes
    // nothing else.
    return QStringLiteral(DEXIL_HELP_FILE);
}

TEST(HelpFile, ReadsTheTopicsOfAFileWithTheirIdsTitlesAndKeywords)
{
    test::TempFolder folder;
    // Mixes upper and lower case, all three ways of quoting attributes, a heading over two lines
    // and a topic within a comment, which must not count.
    const QString path = folder.write(
        "dexil.hlp", "\xEF\xBB\xBF<html><body><h1>Help</h1>\n"
                     "<!-- <h2 id=\"commented\" data-keywords=\"no\">Not a topic</h2> -->\n"
                     "<h2 id=\"dates\" data-keywords=\"dates; expiry date ;; Dates; entry date\">"
                     "Typing <i>dates</i></h2><p>Text.</p>\n"
                     "<H2 DATA-KEYWORDS='printing' ID='print'>Printing &amp; the print\n"
                     "file</H2>\n"
                     "<h2 class=\"x\" id=caf\xC3\xA9 data-keywords=\"caf&eacute;; &#99;olour; "
                     "&lt;b&gt;; cats &amp; dogs\">Caf\xC3\xA9 &#x2014; colours</h2>\n"
                     "<p><a href=\"#dates\">dates</a> <a href='#print'>print</a> "
                     "<a href=\"http://example.org/#x\">out</a> <span id=\"extra\"></span></p>"
                     "</body></html>\n");
    const HelpFileResult read = readHelpFile(path);
    // The text after << is worked out only when the check fails, so `failure` is not followed
    // while it is unset.
    ASSERT_TRUE(read.ok()) << read.failure->text().toStdString();
    // The first list has five parts; the empty one and "Dates", a repeat in other letters, are
    // dropped, which leaves three. A semicolon that ends a reference does not divide the list, so
    // "caf&eacute;" stays in one piece, undecoded, while "&#99;olour" becomes "colour".
    const QList<HelpTopic> expected{
        {"dates", "Typing dates", {"dates", "expiry date", "entry date"}},
        {"print", "Printing & the print file", {"printing"}},
        {QString::fromUtf8("caf\xC3\xA9"),
         QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x94 colours"),
         {"caf&eacute;", "colour", "<b>", "cats & dogs"}},
    };
    EXPECT_EQ(read.document.topics, expected);
    // Ids of any element count, in the order of the page, not just those of topics: "extra"
    // belongs to a span.
    EXPECT_EQ(read.document.anchors,
              QStringList({"dates", "print", QString::fromUtf8("caf\xC3\xA9"), "extra"}));
    // Kept without their "#". The link to another site is left out although it has a "#x" of its
    // own.
    EXPECT_EQ(read.document.internalLinks, QStringList({"dates", "print"}));
    EXPECT_TRUE(read.document.html.startsWith("<html>")) << "the byte-order mark is skipped";
    EXPECT_TRUE(read.document.html.contains("Not a topic")) << "the html is kept whole";
    // Neither "extra" nor the third topic is linked from anywhere, and that is no problem.
    EXPECT_TRUE(helpFileProblems(read.document).isEmpty());
}

TEST(HelpFile, SaysWhyAFileCannotBeRead)
{
    test::TempFolder folder;
    struct Case {
        const char* description;
        QString path;
        // A part of the expected message. It is empty for the folder, where the wording is left
        // open and just the presence of a reason is checked.
        const char* reason;
    };
    // Missing topics are a failure here, not a problem to list later. An unclosed comment hides
    // everything up to the end of the text.
    const Case cases[] = {
        {"a missing file", folder.file("missing.hlp"), "No such file"},
        {"a folder", folder.path(), ""},
        {"no file name", QString(), "no file name was given"},
        {"an empty file", folder.write("empty.hlp", ""), "it holds no topics"},
        {"a page without topics",
         folder.write("plain.hlp", "<html><h1>Help</h1><h3 id=\"a\">A</h3></html>"),
         "it holds no topics"},
        {"topics only in a comment",
         folder.write("comment.hlp", "<!-- <h2 id=\"a\">A</h2> --><p>x</p>"), "it holds no topics"},
        {"an unclosed comment", folder.write("unclosed.hlp", "<p>x</p><!-- <h2 id=\"a\">A</h2>"),
         "it holds no topics"},
        {"text that is not UTF-8",
         folder.write("latin1.hlp", "<h2 id=\"a\" data-keywords=\"a\">Caf\xE9</h2>"),
         "it is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const HelpFileResult read = readHelpFile(c.path);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.document.topics.isEmpty());
        const QString start = QStringLiteral("The help file %1 could not be read: ").arg(c.path);
        EXPECT_TRUE(read.failure->text().startsWith(start)) << read.failure->text().toStdString();
        EXPECT_TRUE(read.failure->text().contains(QLatin1String(c.reason)))
            << read.failure->text().toStdString();
        // With no reason the text would be `start` and the final full stop, exactly one character
        // longer; anything beyond that is a reason.
        EXPECT_GT(read.failure->text().size(), start.size() + 1) << "a reason is given";
        EXPECT_TRUE(read.failure->text().endsWith(u'.'));
    }
}

TEST(HelpFile, NamesWhatIsWrongWithTopicsAndLinks)
{
    struct Case {
        const char* description;
        QString html;
        // Compared as a whole list, so the order counts: for the topic without anything first the
        // id, then the title, then the keywords.
        QStringList problems;
    };
    // A topic is named by what it has: its title, or else "#" and its id, or else its number
    // counted from 1. An id or link that is wrong several times is reported once, and "#A" does
    // not lead to the id "a", since case counts.
    const Case cases[] = {
        {"a sound file",
         "<h2 id=\"a\" data-keywords=\"a\">A</h2><a href=\"#b\">b</a>"
         "<h2 id=\"b\" data-keywords=\"b\">B</h2><a href=\"#a\">a</a>",
         {}},
        {"a topic without an id", "<h2 data-keywords=\"a\">A</h2>", {"The topic \"A\" has no id."}},
        {"a topic with an empty id",
         "<h2 id=\"\" data-keywords=\"a\">A</h2>",
         {"The topic \"A\" has no id."}},
        {"a topic without a title",
         "<h2 id=\"a\" data-keywords=\"a\"> <b></b> </h2>",
         {"The topic #a has no title."}},
        {"a heading that is never closed",
         "<h2 id=\"a\" data-keywords=\"a\">A",
         {"The topic #a has no title."}},
        {"a topic without keywords",
         "<h2 id=\"a\">A</h2><h2 id=\"b\" data-keywords=\" ; \">B</h2>",
         {"The topic \"A\" has no keywords.", "The topic \"B\" has no keywords."}},
        {"a topic without anything",
         "<h2></h2>",
         {"The topic number 1 has no id.", "The topic number 1 has no title.",
          "The topic number 1 has no keywords."}},
        {"an id given twice",
         "<h2 id=\"a\" data-keywords=\"a\">A</h2><p id=\"a\"></p><h2 id=\"a\" "
         "data-keywords=\"b\">B</h2>",
         {"The id \"a\" is given more than once."}},
        {"a link to no id",
         "<h2 id=\"a\" data-keywords=\"a\">A</h2><a href=\"#b\">b</a><a href=\"#b\">b</a>"
         "<a href=\"#A\">A</a>",
         {"The link \"#b\" leads to no id.", "The link \"#A\" leads to no id."}},
        {"a link in a comment does not count",
         "<h2 id=\"a\" data-keywords=\"a\">A</h2><!-- <a href=\"#b\">b</a> -->",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const HelpFileResult read = parseHelpText(c.html);
        // Mistakes in topics do not make the text unreadable; they come out only in the next step.
        ASSERT_TRUE(read.ok()) << read.failure->text().toStdString();
        EXPECT_EQ(helpFileProblems(read.document), c.problems);
    }
}

TEST(HelpFile, PlainTextLeavesOutTagsAndDecodesReferences)
{
    // References are decoded once, so "&amp;lt;" gives "&lt;" and not "<". Unknown names and
    // numbers that are no character, such as 0, the surrogate D800 or 99999999 beyond Unicode's
    // end, stay as written. A comment leaves a blank, so the words around it do not join.
    const std::pair<QString, QString> cases[] = {
        {"<b>Bold</b> and <i>italic</i>", "Bold and italic"},
        {"  many \n\t blanks  ", "many blanks"},
        {"&lt;DT&gt; &amp; &quot;x&quot; &apos;y&#39;", "<DT> & \"x\" 'y'"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&unknown; &#0; &#xD800; &#99999999;", "&unknown; &#0; &#xD800; &#99999999;"},
        {"a<!-- hidden -->b", "a b"},
        {"&amp;lt;", "&lt;"},
    };
    for (const auto& [html, text] : cases) {
        SCOPED_TRACE(html.toStdString());
        EXPECT_EQ(plainTextOf(html), text);
    }
}

TEST(TheProgramsHelpFile, ReadsWithoutProblems)
{
    const HelpFileResult read = readHelpFile(realHelpFile());
    ASSERT_TRUE(read.ok()) << read.failure->text().toStdString();
    const QStringList problems = helpFileProblems(read.document);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    // Without any links the search for broken ones would pass with nothing to look at.
    EXPECT_FALSE(read.document.internalLinks.isEmpty());
    // Looks at the topics directly as well, so a check lost from helpFileProblems would still be
    // noticed here.
    for (const HelpTopic& topic : read.document.topics) {
        SCOPED_TRACE(topic.id.toStdString());
        EXPECT_FALSE(topic.id.isEmpty());
        EXPECT_FALSE(topic.title.isEmpty());
        EXPECT_FALSE(topic.keywords.isEmpty());
    }
}

TEST(TheProgramsHelpFile, LinksEveryTopicFromTheContents)
{
    const HelpFileResult read = readHelpFile(realHelpFile());
    ASSERT_TRUE(read.ok()) << read.failure->text().toStdString();
    // Has to stop the test when it fails, because first() needs at least one topic.
    ASSERT_FALSE(read.document.topics.isEmpty());
    EXPECT_EQ(read.document.topics.first().id, "contents");
    // The first topic is the contents page itself, which needs no link. For the others a link from
    // anywhere in the file counts.
    for (const HelpTopic& topic : read.document.topics.mid(1)) {
        EXPECT_TRUE(read.document.internalLinks.contains(topic.id))
            << "no link leads to " << topic.id.toStdString();
    }
}

TEST(TheProgramsHelpFile, DescribesTheProgramsKeysFilesAndCommands)
{
    const HelpFileResult read = readHelpFile(realHelpFile());
    ASSERT_TRUE(read.ok()) << read.failure->text().toStdString();
    // Searched as plain text, so tags within a phrase, line breaks and encoded characters do not
    // hide it.
    const QString text = plainTextOf(read.document.html);
    // Each has to appear letter for letter, so a key, file name or command changed in the help
    // text has to be changed here too.
    const char* const mentioned[] = {
        "Alt+R",
        "Alt+C",
        "Alt+E",
        "Alt+T",
        "Alt+O",
        "Alt+Y",
        "Alt+I",
        "Alt+U",
        "Alt+W",
        "Ctrl+Enter",
        "dx-tpl.mdb",
        "dexil.ini",
        "dexil.prt",
        "dexil.pdf",
        "dexil-cli publish --db FILE --out FILE",
        "dexil-cli print --db FILE --out FILE",
        "dexil-cli import --db FILE --in FILE",
        "dexil-cli new --name NAME",
        "dexil-cli count --db FILE",
        "dexil-cli check --db FILE [--list]",
        "never reviewed (no don't-publish flag)",
        "Do you really want to exit?",
        "Do you really want to delete this record?",
    };
    // Goes on after a miss, so one run names every phrase that is absent.
    for (const char* phrase : mentioned)
        EXPECT_TRUE(text.contains(QLatin1String(phrase))) << phrase;
}

} // namespace
} // namespace dexil
