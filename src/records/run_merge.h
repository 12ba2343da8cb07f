#pragma once

#include <algorithm>
#include <optional>
#include <vector>

namespace dexil::detail {

// Sorts stably by merging the runs already in order: a glossary's records
// are often stored close to their sorted order (an alphabetical list
// imported, a few records added since), and an ordered run then costs one
// comparison a record, where a plain sort costs about twenty.
// `known(before, item)`, when it has a value, tells whether item comes
// before the item before it without a comparison.
template <class Item, class Less, class Known>
void mergeRuns(std::vector<Item>& items, Less less, Known known)
{
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < items.size(); ++i) {
        const std::optional<bool> isLess = known(items[i - 1], items[i]);
        if (isLess ? *isLess : less(items[i], items[i - 1]))
            bounds.push_back(i);
    }
    bounds.push_back(items.size());
    if (bounds.size() <= 2)
        return;
    std::vector<Item> merged(items.size());
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        size_t r = 0;
        for (; r + 2 < bounds.size(); r += 2) {
            std::merge(std::make_move_iterator(items.begin() + bounds[r]),
                       std::make_move_iterator(items.begin() + bounds[r + 1]),
                       std::make_move_iterator(items.begin() + bounds[r + 1]),
                       std::make_move_iterator(items.begin() + bounds[r + 2]),
                       merged.begin() + bounds[r], less);
            next.push_back(bounds[r + 2]);
        }
        if (r + 1 < bounds.size()) {
            std::move(items.begin() + bounds[r], items.begin() + bounds[r + 1],
                      merged.begin() + bounds[r]);
            next.push_back(bounds[r + 1]);
        }
        items.swap(merged);
        bounds.swap(next);
    }
}

template <class Item, class Less> void mergeRuns(std::vector<Item>& items, Less less)
{
    mergeRuns(items, less, [](const Item&, const Item&) { return std::optional<bool>(); });
}

} // namespace dexil::detail
