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
// id given already. Memory stays small: a number for each entry, and the
// names only of those that may clash.
class EntryIds {
public:
    // `mayBePageId`: whether a name could be one of the page's own ids;
    // assign() then asks which are.
    explicit EntryIds(std::function<bool(std::string_view name)> mayBePageId);

    // Entry number count() before the call, with its anchor name; an
    // empty name is no id.
    void add(std::string_view anchor);
    std::uint32_t count() const { return std::uint32_t(hashes_.size()); }

    // Gives the ids, once every entry is added: `pageOrder` lists the
    // entries' numbers in the order they stand on the page.
    void assign(const std::function<bool(std::string_view name)>& isPageId,
                std::span<const std::uint32_t> pageOrder);

    // The number after the entry's anchor name in its id; 0 when the id is
    // the name itself.
    std::uint32_t suffix(std::uint32_t entry) const;

private:
    bool isAnchorName(std::uint64_t hash) const;
    void insertHash(std::uint64_t hash);

    std::function<bool(std::string_view)> mayBePageId_;
    std::vector<std::uint64_t> hashes_; // of each entry's name, 0 for none
    // Every name's hash, by open addressing (0 marks a free slot).
    std::vector<std::uint64_t> table_;
    std::size_t used_ = 0;
    // The names met twice or that may be the page's own, by hash.
    std::unordered_map<std::uint64_t, std::string> clashing_;
    std::unordered_map<std::uint32_t, std::uint32_t> suffixes_;
};

// Appends an entry's lines with `suffix` (when not 0) after the id of its
// term ("<dt id=\"...\"") and after its link to itself ("href=\"#...\"").
void appendWithIdSuffix(std::string& out, std::string_view lines, std::uint32_t suffix);

} // namespace dexil
