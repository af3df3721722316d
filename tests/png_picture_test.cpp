// The page's pictures as 8-bit indexed PNGs, read back with libpng's own
// reader: the texture's indexes as they are, the palette in PLTE, and tRNS
// (index 255 a hole) for a fence texture only.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "scan/print/png_picture.h"
#include "scan/read/palette.h"
#include "support/png_uri.h"

namespace {

// What a PNG holds, as libpng reads it.
struct DecodedPng {
    // Set as the last step of read_png. After a failed read the other fields may be partly filled,
    // so check this one first.
    bool ok = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<png_color> plte;
    // Stays empty when the PNG has no tRNS chunk.
    std::vector<png_byte> trns;
    std::vector<unsigned char> indexes;
};

// Decodes by itself, without the base64 code under test. Each digit brings 6 bits, and as soon as
// 8 are there the oldest 8 become a byte. For "Zg==" the digits are 25 and 32, so bits is 1632
// with count 12; 1632 >> 4 is 102, the letter f, and the 4 bits left over are dropped at the '='.
std::vector<unsigned char> png_bytes(const std::string& uri)
{
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(uri.compare(0, prefix.size(), prefix), 0);
    std::vector<unsigned char> png;
    uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = prefix.size(); i < uri.size() && uri[i] != '='; ++i) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        bits = bits << 6 | uint32_t(std::strchr(digits, uri[i]) - digits);
        count += 6;
        if (count >= 8) {
            count -= 8;
            png.push_back(static_cast<unsigned char>(bits >> count & 255));
        }
    }
    return png;
}

// The read position that libpng hands back through its io pointer. It refers to the bytes without
// owning them, so they have to outlive the read.
struct Source {
    const std::vector<unsigned char>* bytes;
    std::size_t at;
};

void read_from_memory(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding length to at, so a huge length can't wrap
    // around. png_error does not return, so the copy below runs only when enough bytes are there.
    if (length > source->bytes->size() - source->at)
        png_error(png, "read past the end");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

// libpng requires that an error handler never returns. This one drops the message and jumps back
// to the setjmp in read_png.
[[noreturn]] void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// No object with a destructor is made between setjmp and the last libpng call.
bool read_png(const std::vector<unsigned char>& bytes, DecodedPng& out)
{
    Source source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when first called and 1 when fail jumps here. Both pointers were set before
    // it and don't change until they are destroyed, so their values are still defined after the
    // jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, read_from_memory);
    // Reads the chunks in front of the image data, which is why size, palette and tRNS can be
    // asked for before any row.
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp plte = nullptr;
    int colours = 0;
    // The colours belong to libpng and go away with its structs, so they are copied out.
    if (png_get_PLTE(png, info, &plte, &colours) != 0)
        out.plte.assign(plte, plte + colours);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) != 0)
        out.trns.assign(alpha, alpha + alphas);
    // One byte per pixel suffices for 8-bit indexes. No libpng transformation is switched on, so
    // the rows arrive as raw indexes and not as colours.
    out.indexes.resize(std::size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        png_read_row(png, out.indexes.data() + std::size_t(y) * out.width, nullptr);
    // Reads on to the end of the PNG, so damage after the last row also makes the read fail.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out.ok = true;
    return true;
}

DecodedPng decoded(const std::string& uri)
{
    DecodedPng png;
    read_png(png_bytes(uri), png);
    return png;
}

}  // namespace

TEST(PngPicture, IndexesPaletteAndHolesReadBack)
{
    Palette colours;
    colours.grey = false;
    // Entry 0 becomes 3, 10, 17 and entry 1 becomes 24, 31, 38. The factor 7 is odd, so values
    // repeat only after 256 bytes, and swapped channels or a palette shifted by an entry would
    // show.
    for (std::size_t i = 0; i < Palette::bytes; ++i)
        colours.rgb[i] = static_cast<unsigned char>(i * 7 + 3);
    std::vector<unsigned char> wall(64 * 32);
    // The remainder keeps every index below 250, and pixel 27 reaches the top: 27 * 37 = 999,
    // which leaves 249. That is why the wall cases expect 250 palette entries.
    for (std::size_t i = 0; i < wall.size(); ++i)
        wall[i] = static_cast<unsigned char>((i * 37 + i / 64) % 250);
    std::vector<unsigned char> fence = wall;
    // One hole in the first row and one at the very last pixel, 2047.
    fence[5] = 255;
    fence[64 * 31 + 63] = 255;
    struct Case {
        const char* why;
        std::vector<unsigned char> indexes;
        uint32_t width, height;
        Palette palette;
        PictureLook look;
        std::size_t colours;  // entries of PLTE: up to the highest index used
        bool holes;           // tRNS: index 255 transparent, every other opaque
    } cases[] = {
        {"a wall in the game's colours", wall, 64, 32, colours, PictureLook::plain, 250, false},
        {"a fence: 255 is a hole", fence, 64, 32, colours, PictureLook::fence, 256, true},
        {"index 255 of a plain texture is a colour", fence, 64, 32, colours, PictureLook::plain, 256, false},
        {"a fence that uses no 255 has no hole", wall, 64, 32, colours, PictureLook::fence, 250, false},
        {"grey levels without the game's palette", fence, 32, 64, grey_palette(), PictureLook::fence, 256, true},
        {"two colours carry two", {0, 1, 1, 0}, 2, 2, colours, PictureLook::plain, 2, false},
        {"one pixel", {0}, 1, 1, colours, PictureLook::fence, 1, false},
    };
    // One string for every picture, as the page keeps it: each PNG, also a
    // smaller one after a larger, holds nothing of the one before.
    std::string kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The same picture is made twice, into a new string and into the reused one; the two have
        // to agree byte for byte.
        const std::string uri = png_data_uri(c.indexes, c.width, c.height, c.palette, c.look);
        ASSERT_TRUE(write_png(kept, c.indexes.data(), c.indexes.size(), c.width, c.height, c.palette, c.look));
        EXPECT_EQ(png_uri_start + base64(reinterpret_cast<const unsigned char*>(kept.data()), kept.size()), uri);
        const DecodedPng png = decoded(uri);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_TRUE(png.indexes == c.indexes);
        // An ASSERT, because the loop below reads plte up to this size.
        ASSERT_EQ(png.plte.size(), c.colours);
        for (std::size_t i = 0; i < c.colours; ++i) {
            const unsigned char* rgb = &c.palette.rgb[3 * i];
            EXPECT_TRUE(png.plte[i].red == rgb[0] && png.plte[i].green == rgb[1] && png.plte[i].blue == rgb[2])
                << "colour " << i;
        }
        if (!c.holes) {
            EXPECT_TRUE(png.trns.empty());
            continue;
        }
        // tRNS lists alpha values from index 0 upwards, so it takes all 256 entries to reach index
        // 255.
        ASSERT_EQ(png.trns.size(), 256u);
        for (std::size_t i = 0; i < 256; ++i)
            EXPECT_EQ(png.trns[i], i == 255 ? 0 : 255) << "index " << i;
    }
}

TEST(PngPicture, NoPictureWithoutPixels)
{
    const std::vector<unsigned char> none;
    EXPECT_EQ(png_data_uri(none, 0, 0, grey_palette(), PictureLook::plain), "");
    EXPECT_EQ(png_data_uri(none, 16, 0, grey_palette(), PictureLook::plain), "");
    // One byte less than the 16 that 4 x 4 pixels need.
    const std::vector<unsigned char> short_rows(15);
    EXPECT_EQ(png_data_uri(short_rows, 4, 4, grey_palette(), PictureLook::plain), "");
    std::string kept = "an earlier picture";
    EXPECT_FALSE(write_png(kept, short_rows.data(), short_rows.size(), 4, 4, grey_palette(), PictureLook::plain));
    // A refused picture empties the string, so the earlier one can't be taken for it.
    EXPECT_EQ(kept, "");
}

TEST(PngPicture, Base64AsRfc4648)
{
    // The test vectors of RFC 4648, section 10, and every byte value once.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [text, coded] : vectors)
        EXPECT_EQ(base64(reinterpret_cast<const unsigned char*>(text), std::strlen(text)), coded) << text;
    std::vector<unsigned char> all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<unsigned char>(i);
    const std::string coded = base64(all.data(), all.size());
    // 256 bytes are 85 groups of three and one byte over: 85 * 4 digits plus a padded group of 4
    // make 344. The lone last byte, 255, gives the "/w==" at the end.
    EXPECT_EQ(coded.size(), 344u);
    EXPECT_EQ(coded.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(coded.substr(coded.size() - 8), "/P3+/w==");
    // Added to a text, each length of the last group: the text stays in front.
    for (const auto& [text, digits] : vectors) {
        std::string joined = "url(";
        append_base64(joined, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
        EXPECT_EQ(joined, std::string("url(") + digits) << text;
    }
}
