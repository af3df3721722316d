// The page of --html as a player sees it: rendered by a real browser
// (headless Chromium), its screenshot decoded and searched for each picture's
// palette colours, its DOM for the names, and the page checked by tidy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include "mapbuilder.h"
#include "support/process_runner.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The test's own palette: every index a colour that no text or border of the
// page can take.
Rgb colour(int index)
{
    return {static_cast<unsigned char>(index), static_cast<unsigned char>(255 - index),
            static_cast<unsigned char>((index * 37) & 255)};
}

bytes test_palette()
{
    bytes palette;
    for (int i = 0; i < 256; ++i) {
        const Rgb c = colour(i);
        palette.insert(palette.end(), {c.r, c.g, c.b});
    }
    return palette;
}

// A picture of two halves, left and right.
bytes halves(uint32_t w, uint32_t h, unsigned char left, unsigned char right)
{
    bytes p(std::size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p[y * w + x] = x < w / 2 ? left : right;
    return p;
}

// A fence: `index` all round, a hole (index 255) in the middle half.
bytes fence(uint32_t side, unsigned char index)
{
    bytes p(std::size_t(side) * side, index);
    for (uint32_t y = side / 4; y < side * 3 / 4; ++y)
        for (uint32_t x = side / 4; x < side * 3 / 4; ++x)
            p[y * side + x] = 255;
    return p;
}

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    long pixels = 0;  // of the colour inside the box
};

class Screenshot {
public:
    explicit Screenshot(const std::string& path)
    {
        int channels = 0;
        unsigned char* data = stbi_load(path.c_str(), &width_, &height_, &channels, 3);
        if (data) {
            pixels_.assign(data, data + std::size_t(width_) * height_ * 3);
            stbi_image_free(data);
        }
    }
    [[nodiscard]] bool loaded() const { return !pixels_.empty(); }

    [[nodiscard]] Rgb at(int x, int y) const
    {
        const unsigned char* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
        return {p[0], p[1], p[2]};
    }

    // The areas of exactly colour `c` (4-connected), top to bottom, left to right.
    [[nodiscard]] std::vector<Box> areas(Rgb c) const
    {
        std::vector<Box> boxes;
        std::vector<char> seen(std::size_t(width_) * height_);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (seen[std::size_t(y) * width_ + x] || !(at(x, y) == c))
                    continue;
                int x0 = x, y0 = y, x1 = x, y1 = y;
                long count = 0;
                std::vector<std::pair<int, int>> todo{{x, y}};
                seen[std::size_t(y) * width_ + x] = 1;
                while (!todo.empty()) {
                    const auto [px, py] = todo.back();
                    todo.pop_back();
                    ++count;
                    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
                    const int next[4][2] = {{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}};
                    for (const auto& n : next) {
                        if (n[0] < 0 || n[1] < 0 || n[0] >= width_ || n[1] >= height_)
                            continue;
                        char& s = seen[std::size_t(n[1]) * width_ + n[0]];
                        if (!s && at(n[0], n[1]) == c) {
                            s = 1;
                            todo.push_back({n[0], n[1]});
                        }
                    }
                }
                boxes.push_back({x0, y0, x1 - x0 + 1, y1 - y0 + 1, count});
            }
        }
        return boxes;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> pixels_;
};

// A program that `make test` installs; missing, the test is skipped on a
// developer's machine, and fails under CI, which must have it.
std::string tool_or_skip_reason(const std::vector<std::string>& names, std::string& reason)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (const std::string& name : names) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
            start = end + 1;
        }
    }
    reason = names.front() + " is not installed (make test installs it: tools/check_test_deps.sh)";
    return "";
}

bool under_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

#define REQUIRE_TOOL(var, ...)                                                                                         \
    std::string var##_missing;                                                                                         \
    const std::string var = tool_or_skip_reason({__VA_ARGS__}, var##_missing);                                         \
    if (var.empty()) {                                                                                                 \
        if (under_ci())                                                                                                \
            FAIL() << var##_missing;                                                                                   \
        GTEST_SKIP() << var##_missing;                                                                                 \
    }

// Headless Chromium's command line for one page: a profile of its own in the
// scratch folder, nothing fetched in the background, --no-sandbox only as
// root (who may not start it sandboxed), then `extra` and the page.
std::vector<std::string> chromium_args(const ScratchDir& dir, const std::vector<std::string>& extra,
                                       const std::string& page)
{
    std::vector<std::string> args = {"--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir.file("profile"),
                                     "--force-device-scale-factor=1"};
    if (geteuid() == 0)
        args.insert(args.begin() + 1, "--no-sandbox");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("file://" + dir.file(page));
    return args;
}

const Rgb page_background{0xf4, 0xf1, 0xea};

// Maps that clash three ways: a name of two sizes whose bytes need
// escaping, a wall of two pictures, a fence of two pictures with holes.
void write_fixture(const ScratchDir& dir)
{
    const std::string odd = "a<b&c\"'";
    dir.write("id1/pak0.pak",
              make_pak({{"gfx/palette.lmp", test_palette()},
                        {"maps/a.bsp", make_bsp({{odd, 16, 16, false, "", 30},
                                                 {"wall1", 16, 16, false, "", 0, halves(16, 16, 10, 11)},
                                                 {"{grate", 16, 16, false, "", 0, fence(16, 20)}})
                                           .data}})
                  .data);
    dir.write("mod/maps/b.bsp", make_bsp({{odd, 32, 32, false, "", 31},
                                          {"wall1", 16, 16, false, "", 0, halves(16, 16, 12, 13)},
                                          {"{grate", 16, 16, false, "", 0, fence(16, 21)}})
                                    .data);
    // Four maps of one picture: their list folds into <details>, which tidy checks too.
    for (const char* map : {"mod/maps/c.bsp", "mod/maps/d.bsp", "mod/maps/e.bsp"})
        dir.write(map, make_bsp({{"wall1", 16, 16, false, "", 0, halves(16, 16, 12, 13)}}).data);
}

// The two views of a picture area: at 1:1 (w x h) and enlarged eight times.
void expect_two_views(const Screenshot& shot, Rgb c, int w, int h, std::vector<Box>& views, const char* what)
{
    SCOPED_TRACE(what);
    views = shot.areas(c);
    ASSERT_EQ(views.size(), 2u) << "the picture at 1:1 and enlarged, nothing else in its colours";
    EXPECT_EQ(views[0].w, w);
    EXPECT_EQ(views[0].h, h);
    EXPECT_EQ(views[1].w, 8 * w) << "enlarged eight times";
    EXPECT_EQ(views[1].h, 8 * h);
    EXPECT_EQ(views[0].y, views[1].y) << "side by side";
    EXPECT_LT(views[0].x + views[0].w, views[1].x) << "1:1 left of the enlarged one";
}

}  // namespace

TEST(HtmlPage, PicturesColoursAndNamesAsTheBrowserShowsThem)
{
    REQUIRE_TOOL(chromium, "chromium", "chromium-browser");
    REQUIRE_TOOL(tidy, "tidy");
    ScratchDir dir;
    write_fixture(dir);
    const RunResult scan = run_program(MIPSCAN_BINARY, {"-w", "fix.ini", "--html", "page.html", "id1", "mod"},
                                       dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(scan.status, 1) << scan.out << scan.err;
    EXPECT_NE(scan.out.find("Page \"page.html\" written"), std::string::npos) << scan.out;

    const RunResult checked = run_program(tidy, {"-q", "-e", dir.file("page.html")}, dir.path(), "", StdoutKind::pipe);
    EXPECT_EQ(checked.status, 0) << "tidy finds no error and no warning:\n" << checked.out << checked.err;

    // One start of the browser gives both the screenshot and the DOM.
    const RunResult browser = run_program(chromium,
                                          chromium_args(dir,
                                                        {"--hide-scrollbars", "--window-size=1000,1500",
                                                         "--screenshot=" + dir.file("shot.png"), "--dump-dom"},
                                                        "page.html"),
                                          dir.path(), "", StdoutKind::pipe, 60000);
    ASSERT_EQ(browser.status, 0) << browser.err;
    const std::string& dom = browser.out;

    // Names are text, never markup.
    EXPECT_NE(dom.find("<h3>a&lt;b&amp;c\"'</h3>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<b&"), std::string::npos);
    // Each variant with its maps, and the renames of -w under the one renamed.
    EXPECT_NE(dom.find("id1/pak0.pak(maps/a.bsp)"), std::string::npos);
    EXPECT_NE(dom.find("\u2192 wall2 in 4 maps"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<summary>4 maps: "), std::string::npos);
    EXPECT_NE(dom.find("Colours: the palette of <code>id1/pak0.pak(gfx/palette.lmp)</code>"), std::string::npos);

    const Screenshot shot(dir.file("shot.png"));
    ASSERT_TRUE(shot.loaded());
    std::vector<Box> odd_small, odd_big, left, right, other_left, fence_a, fence_b;
    expect_two_views(shot, colour(30), 16, 16, odd_small, "a<b&c\"' at 16x16");
    expect_two_views(shot, colour(31), 32, 32, odd_big, "a<b&c\"' at 32x32");
    expect_two_views(shot, colour(10), 8, 16, left, "wall1 picture 1, left half");
    expect_two_views(shot, colour(11), 8, 16, right, "wall1 picture 1, right half");
    expect_two_views(shot, colour(12), 8, 16, other_left, "wall1 picture 2, left half");
    expect_two_views(shot, colour(20), 16, 16, fence_a, "{grate picture 1");
    expect_two_views(shot, colour(21), 16, 16, fence_b, "{grate picture 2");
    if (HasFatalFailure())
        return;
    // Hard pixel edges: every pixel of an area keeps its colour, and the halves meet without a seam.
    for (const Box& b : {odd_small[1], odd_big[1], left[1]})
        EXPECT_EQ(b.pixels, long(b.w) * b.h) << "blended pixels at " << b.x << "," << b.y;
    EXPECT_EQ(right[0].x, left[0].x + 8);
    EXPECT_EQ(right[1].x, left[1].x + 64);
    // Variants side by side; the sections in order: sizes, then pictures, by name.
    EXPECT_EQ(odd_small[0].y, odd_big[0].y);
    EXPECT_LT(odd_small[0].x, odd_big[0].x);
    EXPECT_EQ(left[0].y, other_left[0].y);
    EXPECT_LT(left[1].x, other_left[0].x);
    EXPECT_LT(odd_big[1].y + odd_big[1].h, left[0].y);
    EXPECT_LT(left[1].y + left[1].h, fence_a[0].y);
    // A fence's hole shows the page behind it; the frame around it stays.
    for (const std::vector<Box>* views : {&fence_a, &fence_b}) {
        for (const Box& b : *views) {
            EXPECT_EQ(b.pixels, long(b.w) * b.h * 3 / 4) << "the frame of the fence, every pixel";
            const Rgb middle = shot.at(b.x + b.w / 2, b.y + b.h / 2);
            EXPECT_TRUE(middle == page_background) << "hole at " << b.x + b.w / 2 << "," << b.y + b.h / 2 << " is "
                                                   << int(middle.r) << "," << int(middle.g) << "," << int(middle.b);
        }
    }
}

// Nothing of the page lies beyond the window's right edge, at a desktop's
// width and at a phone's: the seven frames of an animation wrap.
TEST(HtmlPage, NothingScrollsSideways)
{
    REQUIRE_TOOL(chromium, "chromium", "chromium-browser");
    ScratchDir dir;
    std::vector<TextureDef> first, second;
    for (int f = 0; f < 7; ++f) {
        const std::string frame = "+" + std::to_string(f) + "slip";
        first.push_back({frame, 64, 64, false, "", static_cast<unsigned char>(40 + f)});
        second.push_back({frame, 64, 64, false, "", static_cast<unsigned char>(60 + f)});
    }
    first.push_back({"a_wide_picture", 256, 16});
    second.push_back({"a_wide_picture", 128, 16});
    dir.write("a_folder_with_a_long_name_that_does_not_break/first_map_of_the_collection.bsp", make_bsp(first).data);
    dir.write("another_folder_with_a_long_name_too/second_map_of_the_collection.bsp", make_bsp(second).data);
    for (const bool browser_page : {false, true}) {
        std::vector<std::string> args = {"-f", "--html", "page.html", "a_folder_with_a_long_name_that_does_not_break",
                                         "another_folder_with_a_long_name_too"};
        if (browser_page)
            args.insert(args.begin(), "-l");
        const RunResult scan = run_program(MIPSCAN_BINARY, args, dir.path(), "", StdoutKind::pipe);
        ASSERT_EQ(scan.status, 1) << scan.out << scan.err;
        // The page with a line that measures it once it is laid out.
        std::string page = read_text(dir.file("page.html"));
        page +=
            "<script>document.body.setAttribute('data-fits', "
            "document.documentElement.scrollWidth <= innerWidth ? 'yes' : "
            "'no ' + document.documentElement.scrollWidth + ' > ' + innerWidth)</script>\n";
        dir.write("measured.html", page);
        for (const int width : {1280, 500}) {
            SCOPED_TRACE((browser_page ? "-l --html at " : "--html at ") + std::to_string(width) + " px");
            const RunResult browser = run_program(
                chromium,
                chromium_args(dir, {"--window-size=" + std::to_string(width) + ",900", "--dump-dom"}, "measured.html"),
                dir.path(), "", StdoutKind::pipe, 60000);
            ASSERT_EQ(browser.status, 0) << browser.err;
            EXPECT_NE(browser.out.find("data-fits=\"yes\""), std::string::npos)
                << browser.out.substr(0, browser.out.find("<style"));
        }
    }
}

// On a long -l page the pictures far below the window are neither loaded nor
// decoded until the reader scrolls to them: their elements have no
// background (the browser decodes a background only for an element whose
// computed style names it), those of the first screen have theirs at once,
// and every picture's bytes are in the page once, however many maps show it.
TEST(HtmlPage, PicturesFarBelowLoadOnlyOnceScrolledTo)
{
    REQUIRE_TOOL(chromium, "chromium", "chromium-browser");
    ScratchDir dir;
    std::vector<std::string> args = {"-l", "--html", "page.html"};
    const int maps = 40;
    for (int m = 0; m < maps; ++m) {
        // Each map a picture of its own and one that every map shares.
        const std::string map = "maps/m" + std::to_string(100 + m) + ".bsp";
        dir.write(map, make_bsp({{"own" + std::to_string(m), 64, 64, false, "", static_cast<unsigned char>(m + 1)},
                                 {"shared", 64, 64, false, "", 200}})
                           .data);
        args.push_back(map);
    }
    const RunResult scan = run_program(MIPSCAN_BINARY, args, dir.path(), "", StdoutKind::pipe);
    ASSERT_EQ(scan.status, 0) << scan.out << scan.err;
    std::string page = read_text(dir.file("page.html"));
    std::size_t rules = 0;
    for (std::size_t at = page.find("{background-image:url(data:"); at != std::string::npos;
         at = page.find("{background-image:url(data:", at + 1))
        ++rules;
    EXPECT_EQ(rules, std::size_t(maps + 1)) << "each distinct picture once in the page";

    // The state of the first and the last map's pictures when the page has
    // loaded, and again once the last map is scrolled into the window.
    page += R"(<script>
function state() {
  var tiles = document.querySelectorAll('.tiles');
  var count = function (box) {
    var pics = box.querySelectorAll('.pic'), shown = 0;
    for (var i = 0; i < pics.length; ++i)
      if (getComputedStyle(pics[i]).backgroundImage.indexOf('url("data:image/png;base64,') === 0) ++shown;
    return shown + '/' + pics.length;
  };
  return 'first ' + count(tiles[0]) + ', last ' + count(tiles[tiles.length - 1]);
}
addEventListener('load', function () {
  var before = state();
  var tiles = document.querySelectorAll('.tiles');
  var last = tiles[tiles.length - 1];
  var far = last.getBoundingClientRect().top / innerHeight;
  last.scrollIntoView();
  // Looked at every 50 ms until both are shown: a loaded machine draws
  // the frame that tells the observer late.
  var tries = 0;
  var wait = setInterval(function () {
    if (state().slice(-8) !== 'last 2/2' && ++tries < 150) return;
    clearInterval(wait);
    document.body.setAttribute('data-lazy', 'before: ' + before + '; far: ' + (far > 4 ? 'yes' : 'no ' + far) +
                                            '; after: ' + state());
  }, 50);
});
</script>
)";
    dir.write("probed.html", page);
    const RunResult browser = run_program(chromium,
                                          chromium_args(dir,
                                                        {"--window-size=1000,900", "--virtual-time-budget=10000",
                                                         "--run-all-compositor-stages-before-draw", "--dump-dom"},
                                                        "probed.html"),
                                          dir.path(), "", StdoutKind::pipe, 60000);
    ASSERT_EQ(browser.status, 0) << browser.err;
    EXPECT_NE(browser.out.find("data-lazy=\"before: first 2/2, last 0/2; far: yes; after: first 2/2, last 2/2\""),
              std::string::npos)
        << browser.out.substr(browser.out.find("<body"), 400);
}
