#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dexil {

// The ids of a page's entries, unique on the page. An entry keeps its
// anchor name (the designed page's, so old links still lead to it) unless
// an entry before it on the page has that name, or the page uses it for its
// own markup; it then gets the name followed by "-2", "-3", ...: the first
// of those that is no entry's anchor name, no id of the page's own and no
// id given already. It keeps a hash of each entry's name, found again
// among the others by sorting them once, and the names themselves only of
// those that clash.
class EntryIds {
public:
    // `mayBePageId`: whether a name could be one of the page's own ids;
    // assign() then asks which are.
    explicit EntryIds(std::function<bool(std::string_view name)> mayBePageId);

    // Room for as many entries, when it is known, before the first add().
    void reserve(std::int64_t entries);
    // Entry number count() before the call, with its anchor name; an
    // empty name is no id.
    void add(std::string_view anchor);
    std::uint32_t count() const { return std::uint32_t(hashes_.size()); }

    // Gives the ids, once every entry is added: `pageOrder` lists the
    // entries' numbers in the order they stand on the page, and `nameOf`
    // gives an entry's anchor name again (asked only of entries whose name
    // another entry may have).
    void assign(const std::function<bool(std::string_view name)>& isPageId,
                std::span<const std::uint32_t> pageOrder,
                const std::function<std::string(std::uint32_t entry)>& nameOf);

    // The number after the entry's anchor name in its id; 0 when the id is
    // the name itself.
    std::uint32_t suffix(std::uint32_t entry) const;
    // Whether any entry's id has a number.
    bool anyNumbered() const { return !suffixes_.empty(); }

private:
    std::function<bool(std::string_view)> mayBePageId_;
    std::vector<std::uint64_t> hashes_; // of each entry's name, 0 for none
    // The names that may be the page's own, by hash.
    std::unordered_map<std::uint64_t, std::string> pageLike_;
    std::unordered_map<std::uint32_t, std::uint32_t> suffixes_;
};

// Appends an entry's lines with `suffix` (when not 0) after the id of its
// term ("<dt id=\"...\"") and after its link to itself ("href=\"#...\"").
void appendWithIdSuffix(std::string& out, std::string_view lines, std::uint32_t suffix);

// The id of the term in an entry's lines ("<dt id=\"...\""), its character
// references read back.
std::string entryIdIn(std::string_view lines);

} // namespace dexil
