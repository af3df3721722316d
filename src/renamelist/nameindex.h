// An index of records by a fixed-size name field, compared without regard to
// the case of A to Z, so that finding a record costs the same however many
// there are. The list stays the owner of its records; the index only points
// at them. Memory is reserved without exceptions: running out is a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "base/names.h"

// FNV-1a over the name with A to Z folded, so that names equal without regard
// to case hash alike. Read up to the NUL or `width` bytes.
std::size_t folded_name_hash(const char* name, std::size_t width);

// `Key` gives a record's name field: `static const char* name(const Entry&)`
// and `static constexpr std::size_t width`.
template <typename Entry, typename Key>
class name_index {
public:
    // Adds `entry` under its name; the caller keeps names unique. False when
    // memory runs out: the index is then unchanged.
    bool add(Entry* entry)
    {
        // At most half full, so that probe sequences stay short.
        if (2 * (used_ + 1) > capacity_ && !grow())
            return false;
        place(slots_.get(), capacity_, entry);
        ++used_;
        return true;
    }

    // The record named like the `width`-byte field `name`, or nullptr.
    Entry* find(const char* name, std::size_t width) const
    {
        if (capacity_ == 0)
            return nullptr;
        std::size_t at = folded_name_hash(name, width) & (capacity_ - 1);
        for (; slots_[at]; at = (at + 1) & (capacity_ - 1)) {
            Entry* entry = slots_[at];
            if (names_equal(Key::name(*entry), Key::width, name, width))
                return entry;
        }
        return nullptr;
    }

private:
    // Small: a configuration may list a hundred thousand maps with a rename
    // or two each, and every map has an index of its renames.
    static constexpr std::size_t first_capacity = 4;

    // Puts `entry` into the first free slot of its probe sequence; there is always one.
    static void place(Entry** slots, std::size_t capacity, Entry* entry)
    {
        std::size_t at = folded_name_hash(Key::name(*entry), Key::width) & (capacity - 1);
        while (slots[at])
            at = (at + 1) & (capacity - 1);
        slots[at] = entry;
    }

    // Doubles the table (or makes the first one).
    bool grow()
    {
        const std::size_t capacity = capacity_ ? 2 * capacity_ : first_capacity;
        std::unique_ptr<Entry*[]> slots(new (std::nothrow) Entry*[capacity]());
        if (!slots)
            return false;
        for (std::size_t i = 0; i < capacity_; ++i) {
            if (slots_[i])
                place(slots.get(), capacity, slots_[i]);
        }
        slots_ = std::move(slots);
        capacity_ = capacity;
        return true;
    }

    std::unique_ptr<Entry*[]> slots_;  // open addressing; nullptr marks a free slot
    std::size_t capacity_ = 0;         // a power of two, or 0 before the first record
    std::size_t used_ = 0;
};
