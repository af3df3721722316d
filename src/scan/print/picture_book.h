// The pictures that a page shows, read back from their maps after the scan
// (the scan keeps only a hash of each) and encoded once each: a picture that
// many maps share, under one name or several, is one PNG in the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mapfiles/game_file.h"
#include "scan/model/picture_ids.h"
#include "scan/model/scan_model.h"
#include "scan/print/html_writer.h"
#include "scan/read/palette.h"

class PictureBook {
public:
    PictureBook(const ScanData& scan, const Palette& palette) : scan_(scan), palette_(palette) {}

    // Asks for the picture of texture `slot` (an index into the map's
    // textures) of map `map`; before read_all().
    void want(std::size_t map, std::size_t slot);

    // Reads every picture asked for, each map found again by its place (its
    // file, opened once, and its index in the archive's directory), and
    // encodes them, each distinct picture's style rule (".p12{...}") into
    // `style` as it is made, when given. Returns the number of maps that can
    // no longer be read (the file changed since the scan, or a read failed)
    // or whose pictures are no longer those the scan hashed, each reported as
    // an error: the page would miss their pictures.
    int read_all(HtmlWriter* style = nullptr);

    // The number of the picture's style class ("p12"), or -1 when it could
    // not be read or was never asked for (a picture the scan hashed: no use
    // of it was).
    [[nodiscard]] int picture(std::size_t map, std::size_t slot) const;

    [[nodiscard]] std::size_t count() const { return encoded_.size(); }

    // Largest width or height shown; a bigger picture is left out of the page.
    static constexpr uint32_t largest = 1024;

private:
    using Use = std::pair<std::size_t, std::size_t>;  // map, slot
    // A picture as the page draws it: width, height, look and hash.
    using PictureKey = std::tuple<uint32_t, uint32_t, int, uint64_t>;
    // The key of a use whose picture the scan hashed; false for another.
    [[nodiscard]] bool hashed_key(const Use& use, PictureKey& key) const;
    // The number of the picture of `indexes`, encoded and its rule written when it is new.
    int encode(const unsigned char* indexes, std::size_t size, const TextureKind& kind, uint64_t hash,
               HtmlWriter* style);
    enum class MapRead : uint8_t {
        read,
        unreadable,  // the map or one of its pictures can no longer be read
        changed,     // a picture is not the one the scan hashed
    };
    // Reads the pictures of `slots` of one map from its open file.
    MapRead read_map_pictures(GameFile& file, std::size_t map_index, const std::vector<std::size_t>& slots,
                              HtmlWriter* style);

    const ScanData& scan_;
    const Palette& palette_;
    // What is kept grows with the distinct pictures, not with their uses: a
    // map of a million slots that name one picture asks for it a million times.
    std::map<PictureKey, Use> first_;  // a picture the scan hashed -> the first use asked, read for it
    std::set<Use> places_;             // a use whose picture the scan did not hash, read at its place
    std::map<Use, int> read_;          // a use that was read -> its picture's number
    std::map<std::tuple<uint32_t, uint32_t, int, uint64_t>, int> encoded_;  // width, height, look, hash -> number
    PictureIds ids_;  // each distinct picture read, told apart as the scan tells them apart
    // The picture read last and its PNG, their room kept from one picture to the next.
    std::vector<unsigned char> indexes_;
    std::string png_;
};
