/*
 * Settles which id each entry of a page gets, and reads or edits ids in entry lines already made.
 * Entries are added first, each leaving a hash under its number; assign() then sorts the hashes to
 * find shared names and walks the page order to hand out numbers. suffix() answers from that
 * result, so it says 0 for every entry until assign() has run. The two functions at the end work
 * on the finished lines and rely on how their id and link are spelled.
 */
#include "entry_ids.h"

#include <algorithm>
#include <unordered_set>

namespace dexil {

namespace {

std::uint64_t hashOf(std::string_view name)
{
    // 0 is kept for an entry without a name, so a name that hashes to 0 takes 1.
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    return hash == 0 ? 1 : hash;
}

// Sorts the hashes by their value, sixteen bits at a time: a million of
// them in a few milliseconds, where a comparison sort takes ten times as long.
void radixSort(std::vector<std::uint64_t>& values)
{
    std::vector<std::uint64_t> other(values.size());
    std::vector<std::size_t> counts(size_t(1) << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const std::uint64_t v : values)
            ++counts[(v >> shift) & 0xFFFF];
        // Turns the counts into the place where each value's run begins: counts 2, 0, 3 become 0,
        // 2, 2. Equal digits keep their order in the copy below, which lets the later passes build
        // on the earlier ones.
        std::size_t at = 0;
        for (std::size_t& count : counts) {
            const std::size_t here = count;
            count = at;
            at += here;
        }
        for (const std::uint64_t v : values)
            other[counts[(v >> shift) & 0xFFFF]++] = v;
        values.swap(other);
    }
}

} // namespace

EntryIds::EntryIds(std::function<bool(std::string_view name)> mayBePageId)
    : mayBePageId_(std::move(mayBePageId))
{
}

void EntryIds::reserve(std::int64_t entries)
{
    hashes_.reserve(size_t(std::max<std::int64_t>(entries, 0)));
}

void EntryIds::add(std::string_view anchor)
{
    if (anchor.empty()) {
        // An empty name still takes a place, or the numbers of the entries after it would shift.
        hashes_.push_back(0);
        return;
    }
    const std::uint64_t hash = hashOf(anchor);
    hashes_.push_back(hash);
    if (mayBePageId_(anchor))
        pageLike_.try_emplace(hash, anchor);
}

void EntryIds::assign(const std::function<bool(std::string_view name)>& isPageId,
                      std::span<const std::uint32_t> pageOrder,
                      const std::function<std::string(std::uint32_t entry)>& nameOf)
{
    suffixes_.clear();
    std::vector<std::uint64_t> names;
    names.reserve(hashes_.size());
    for (const std::uint64_t hash : hashes_) {
        if (hash != 0)
            names.push_back(hash);
    }
    radixSort(names);
    // The names that more than one entry has, and those the page may use.
    std::unordered_map<std::uint64_t, std::string> clashing;
    // Once sorted, equal hashes are neighbours, so one pass finds each name that occurs twice or
    // more.
    for (size_t i = 1; i < names.size(); ++i) {
        if (names[i] == names[i - 1])
            clashing.try_emplace(names[i]);
    }
    if (!clashing.empty()) {
        // The name is fetched once per clash, from the first entry that has it.
        for (std::uint32_t entry = 0; entry < hashes_.size(); ++entry) {
            const auto clash = clashing.find(hashes_[entry]);
            if (clash != clashing.end() && clash->second.empty())
                clash->second = nameOf(entry);
        }
    }
    for (const auto& [hash, name] : pageLike_)
        clashing.try_emplace(hash, name);
    if (clashing.empty())
        return;
    const auto isAnchorName = [&](std::uint64_t hash) {
        return std::binary_search(names.begin(), names.end(), hash);
    };
    std::unordered_set<std::uint64_t> kept;
    std::unordered_set<std::string> given;
    std::string id;
    for (const std::uint32_t entry : pageOrder) {
        const std::uint64_t hash = hashes_[entry];
        const auto clash = clashing.find(hash);
        if (clash == clashing.end())
            continue;
        // The order of the two tests matters: a name the page uses is not marked as kept, so no
        // entry gets it bare.
        const std::string& name = clash->second;
        // The first on the page keeps its name, unless the page has it.
        if (!isPageId(name) && kept.insert(hash).second)
            continue;
        // With entries "pear", "pear" and "pear-2" in this order, the first keeps its name; the
        // second cannot take "pear-2", an anchor name, and becomes "pear-3".
        for (std::uint32_t number = 2;; ++number) {
            id = name + '-' + std::to_string(number);
            if (isAnchorName(hashOf(id)) || isPageId(id) || given.count(id) != 0)
                continue;
            given.insert(id);
            suffixes_.emplace(entry, number);
            break;
        }
    }
}

std::uint32_t EntryIds::suffix(std::uint32_t entry) const
{
    if (suffixes_.empty())
        return 0;
    const auto found = suffixes_.find(entry);
    return found == suffixes_.end() ? 0 : found->second;
}

void appendWithIdSuffix(std::string& out, std::string_view lines, std::uint32_t suffix)
{
    if (suffix == 0) {
        out.append(lines);
        return;
    }
    const std::string number = '-' + std::to_string(suffix);
    size_t from = 0;
    for (const std::string_view start :
         {std::string_view("<dt id=\""), std::string_view("href=\"#")}) {
        const size_t at = lines.find(start, from);
        if (at == std::string_view::npos)
            break;
        const size_t end = lines.find('"', at + start.size());
        if (end == std::string_view::npos)
            break;
        // The closing quote is left for the next append, so the number lands just before it:
        // id="pear" becomes id="pear-3".
        out.append(lines.substr(from, end - from));
        out.append(number);
        from = end;
    }
    out.append(lines.substr(from));
}

std::string entryIdIn(std::string_view lines)
{
    constexpr std::string_view Start = "<dt id=\"";
    const size_t at = lines.find(Start);
    if (at == std::string_view::npos)
        return {};
    const size_t from = at + Start.size();
    const std::string_view escaped = lines.substr(from, lines.find('"', from) - from);
    static const std::pair<std::string_view, char> References[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string name;
    // One pass from left to right, so what a reference yields is not read again: "&amp;lt;" gives
    // "&lt;", not "<".
    for (size_t i = 0; i < escaped.size();) {
        bool replaced = false;
        if (escaped[i] == '&') {
            for (const auto& [reference, c] : References) {
                if (escaped.substr(i, reference.size()) == reference) {
                    name.push_back(c);
                    i += reference.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            name.push_back(escaped[i++]);
    }
    return name;
}

} // namespace dexil
