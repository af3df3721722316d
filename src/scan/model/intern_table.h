// A set of values that hands out a small number for each distinct value, so
// that a scan of half a million textures keeps four bytes per texture and
// each distinct name, size and picture only once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `Hash` gives a 64-bit hash of a value; values compare with ==. Numbers
// count from 0 in the order the values were first added.
template <typename Value, typename Hash>
class InternTable {
public:
    // The number of `value`, added when it is new.
    uint32_t add(const Value& value)
    {
        if (2 * (values_.size() + 1) > slots_.size())
            grow();
        std::size_t slot = home(value);
        while (slots_[slot] != 0) {
            const uint32_t id = slots_[slot] - 1;
            if (values_[id] == value)
                return id;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        values_.push_back(value);
        slots_[slot] = static_cast<uint32_t>(values_.size());
        return static_cast<uint32_t>(values_.size() - 1);
    }

    const Value& operator[](uint32_t id) const { return values_[id]; }
    [[nodiscard]] std::size_t size() const { return values_.size(); }

private:
    [[nodiscard]] std::size_t home(const Value& value) const
    {
        return static_cast<std::size_t>(Hash()(value)) & (slots_.size() - 1);
    }

    // Doubles the slots (open addressing, at most half full) and places every value again.
    void grow()
    {
        std::vector<uint32_t> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
        for (uint32_t id = 0; id < values_.size(); ++id) {
            std::size_t slot = home(values_[id]);
            while (slots_[slot] != 0)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = id + 1;
        }
    }

    std::vector<Value> values_;
    std::vector<uint32_t> slots_;  // value number + 1; 0 for a free slot
};
