// The number by which a scan knows a picture: its hash (PictureHash), which
// the report, the page and the JSON show, unless an earlier picture of
// other bytes took that number (two pictures made to share a hash): then a
// number derived from it, the same in every run, that no picture met before
// has. Two pictures get one number only when their keyed digests
// (PictureCheck) agree as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "scan/model/picture_check.h"

// A picture as the scan tells pictures apart: its hash and its keyed digest.
struct PictureSeen {
    uint64_t hash;
    uint64_t check;
    bool operator==(const PictureSeen& other) const { return hash == other.hash && check == other.check; }
};

// Values that a file chooses are placed by a keyed mix, so that a file can
// not pile them into one bucket.
struct KeyedMix {
    uint64_t mix;
    std::size_t operator()(uint64_t value) const;
    std::size_t operator()(const PictureSeen& picture) const;
};

class PictureIds {
public:
    // The key of the digests that id() is given, drawn on first use.
    const PictureCheckKey& key();
    // The number of the picture whose hash is `hash` and whose digest under key() is `check`.
    uint64_t id(uint64_t hash, uint64_t check);
    // Whether the picture of these bytes, whose hash is `hash`, is the one
    // given `number`: the page draws only what the scan compared.
    bool is(uint64_t number, uint64_t hash, const unsigned char* bytes, std::size_t size) const;

private:
    std::shared_ptr<const PictureCheckKey> key_;
    std::unordered_map<PictureSeen, uint64_t, KeyedMix> numbers_{0, KeyedMix{0}};  // each picture met -> its number
    // Each number given -> the pictures given numbers derived from it.
    std::unordered_map<uint64_t, uint32_t, KeyedMix> taken_{0, KeyedMix{0}};
};
