#include "scan/model/picture_ids.h"

namespace {

uint64_t mixed(uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

}  // namespace

std::size_t KeyedMix::operator()(uint64_t value) const
{
    return std::size_t(mixed(value ^ mix));
}

std::size_t KeyedMix::operator()(const PictureSeen& picture) const
{
    // The digest is keyed already; the hash is mixed in for pictures of one digest.
    return std::size_t(mixed(picture.check ^ mix) ^ picture.hash);
}

const PictureCheckKey& PictureIds::key()
{
    if (!key_) {
        auto key = std::make_shared<const PictureCheckKey>();
        numbers_ = std::unordered_map<PictureSeen, uint64_t, KeyedMix>(0, KeyedMix{key->mix});
        taken_ = std::unordered_map<uint64_t, uint32_t, KeyedMix>(0, KeyedMix{key->mix});
        key_ = std::move(key);
    }
    return *key_;
}

uint64_t PictureIds::id(uint64_t hash, uint64_t check)
{
    key();
    const auto [found, added] = numbers_.emplace(PictureSeen{hash, check}, hash);
    if (!added)
        return found->second;
    const auto [first, free] = taken_.emplace(hash, 0);
    if (free)
        return hash;
    // The n-th picture of other bytes with this hash tries numbers derived
    // from the hash and n until it finds one that no picture has.
    const uint32_t twin = ++first->second;
    uint64_t number = hash;
    for (uint64_t attempt = 0;; ++attempt) {
        number = mixed(hash + 0x9E3779B97F4A7C15ull * (uint64_t(twin) + (attempt << 32)));
        if (taken_.emplace(number, 0).second)
            break;
    }
    found->second = number;
    return number;
}

bool PictureIds::is(uint64_t number, uint64_t hash, const unsigned char* bytes, std::size_t size) const
{
    if (!key_)
        return false;
    PictureCheck check(*key_);
    check.add(bytes, size);
    const auto found = numbers_.find(PictureSeen{hash, check.finish()});
    return found != numbers_.end() && found->second == number;
}
