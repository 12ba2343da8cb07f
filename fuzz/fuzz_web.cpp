// The web-page import: the input is a page's bytes. Read in pieces of any
// size, the page gives the entries and the list count of one parse. No
// term holds markup, and a definition holds only the tags it may keep: b,
// i, em, strong, code, br and links with a double-quoted address, no other
// attribute; so no script, handler or image reaches a published page.

#include "fuzz_check.h"
#include "webimport/web_page.h"

#include <QRegularExpression>
#include <cstdint>

using namespace dexil;

namespace {

// Every "<" that starts a tag in a definition starts one of the kept tags.
bool onlyKeptTags(const QString& definition)
{
    static const QRegularExpression tag(QStringLiteral("<(?=[A-Za-z/!?])"));
    static const QRegularExpression kept(
        QStringLiteral("\\A<(?:/?(?:b|i|em|strong|code|a)>|br>|a href=\"[^\"<>']*\">)"));
    for (auto it = tag.globalMatch(definition); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (!kept.match(QStringView(definition).sliced(at)).hasMatch())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray page(reinterpret_cast<const char*>(data), qsizetype(size));
    const PageDefinitions whole = readDefinitionLists(page, 0);
    for (const PageEntry& entry : whole.entries) {
        static const QRegularExpression markup(QStringLiteral("<[A-Za-z/!?]"));
        FUZZ_CHECK(!entry.term.contains(markup));
        if (!onlyKeptTags(entry.definition))
            dexil::fuzz::fail("only kept tags in a definition", __FILE__, __LINE__,
                              dexil::fuzz::shown(entry.definition));
    }
    for (const qsizetype piece : {1, 7, 64}) {
        const PageDefinitions pieces = readDefinitionLists(page, piece);
        FUZZ_CHECK(pieces.entries == whole.entries);
        FUZZ_CHECK(pieces.lists == whole.lists);
    }
    return 0;
}
