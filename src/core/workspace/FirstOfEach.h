// Each distinct value of a list once, in the order it first appears, at a cost in proportion to the list.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace postrix {

// One hash per value and, but for hash collisions, one comparison per repeat: a list of every site of a
// large library stays as quick as reading it, where a search through the values kept so far would grow
// with the square of its length. `Hash` is a parameter so a caller can choose how values are hashed.
template <typename T, typename Hash = std::hash<T>> std::vector<T> FirstOfEach(const std::vector<T>& values) {
    struct HashAt {
        std::size_t operator()(const T* value) const { return Hash{}(*value); }
    };
    struct EqualAt {
        bool operator()(const T* a, const T* b) const { return *a == *b; }
    };
    std::unordered_set<const T*, HashAt, EqualAt> seen;
    seen.reserve(values.size());
    std::vector<T> first;
    for (const T& value : values) {
        if (seen.insert(&value).second) {
            first.push_back(value);
        }
    }
    return first;
}

} // namespace postrix
