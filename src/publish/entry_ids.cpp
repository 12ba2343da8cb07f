#include "entry_ids.h"

#include <string>
#include <unordered_set>

namespace dexil {

namespace {

std::uint64_t hashOf(std::string_view name)
{
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    return hash == 0 ? 1 : hash;
}

} // namespace

EntryIds::EntryIds(std::function<bool(std::string_view name)> mayBePageId)
    : mayBePageId_(std::move(mayBePageId))
{
}

bool EntryIds::isAnchorName(std::uint64_t hash) const
{
    if (table_.empty())
        return false;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        if (table_[at] == hash)
            return true;
        if (table_[at] == 0)
            return false;
    }
}

void EntryIds::insertHash(std::uint64_t hash)
{
    if ((used_ + 1) * 2 > table_.size()) {
        std::vector<std::uint64_t> old;
        old.swap(table_);
        table_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        used_ = 0;
        for (const std::uint64_t h : old) {
            if (h != 0)
                insertHash(h);
        }
    }
    const std::size_t mask = table_.size() - 1;
    std::size_t at = hash & mask;
    while (table_[at] != 0 && table_[at] != hash)
        at = (at + 1) & mask;
    if (table_[at] == 0) {
        table_[at] = hash;
        ++used_;
    }
}

void EntryIds::add(std::string_view anchor)
{
    if (anchor.empty()) {
        hashes_.push_back(0);
        return;
    }
    const std::uint64_t hash = hashOf(anchor);
    hashes_.push_back(hash);
    // A name met again, or one the page may use itself, may need a number.
    if (isAnchorName(hash) || mayBePageId_(anchor))
        clashing_.try_emplace(hash, anchor);
    insertHash(hash);
}

void EntryIds::assign(const std::function<bool(std::string_view name)>& isPageId,
                      std::span<const std::uint32_t> pageOrder)
{
    suffixes_.clear();
    if (clashing_.empty())
        return;
    std::unordered_set<std::uint64_t> kept;
    std::unordered_set<std::string> given;
    std::string id;
    for (const std::uint32_t entry : pageOrder) {
        const std::uint64_t hash = hashes_[entry];
        const auto clash = clashing_.find(hash);
        if (clash == clashing_.end())
            continue;
        const std::string& name = clash->second;
        // The first on the page keeps its name, unless the page has it.
        if (!isPageId(name) && kept.insert(hash).second)
            continue;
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
        out.append(lines.substr(from, end - from));
        out.append(number);
        from = end;
    }
    out.append(lines.substr(from));
}

} // namespace dexil
