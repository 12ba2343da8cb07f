#pragma once

#include <algorithm>
#include <vector>

namespace dexil::detail {

// Sorts stably by merging the runs already in order: a glossary's records
// are often stored close to their sorted order (an alphabetical list
// imported, a few records added since), and an ordered run then costs one
// comparison a record, where a plain sort costs about twenty.
template <class Item, class Less> void mergeRuns(std::vector<Item>& items, Less less)
{
    std::vector<size_t> bounds{0};
    for (size_t i = 1; i < items.size(); ++i) {
        if (less(items[i], items[i - 1]))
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

} // namespace dexil::detail
