#include "scan/read/picture_reader.h"

#include <algorithm>
#include <cstring>

#include "mapfiles/binfile.h"
#include "scan/read/picture_hash.h"

namespace {

// Bytes between two pictures that are read through rather than skipped with
// a read of their own: a texture's smaller mip levels and the next header.
constexpr int64_t read_through_gap = 8 * 1024;

bool by_place(const PictureSpan& a, const PictureSpan& b)
{
    return a.pos != b.pos ? a.pos < b.pos : a.len < b.len;
}

int64_t end_of(const PictureSpan& span)
{
    return span.pos + span.len;
}

// The bytes of one run, read from its start towards its end in order through
// the window, each read as large as the window has room for. The window
// holds [at_, at_ + held_).
class RunReader {
public:
    RunReader(std::FILE* data, int64_t start, int64_t end, unsigned char* window, int* error)
        : data_(data), end_(end), window_(window), at_(start), error_(error)
    {
    }

    // Reads on until the window holds [pos, pos + len) (len at most the
    // window's size), dropping what lies before `pos` when room is needed.
    // A picture before the window (which only a picture larger than the
    // window leaves behind) is read again. False when a read fails.
    bool hold(int64_t pos, int64_t len)
    {
        if (pos < at_) {
            at_ = pos;
            held_ = 0;
        }
        while (pos + len > at_ + held_) {
            const int64_t drop = std::min(pos - at_, held_);
            if (drop > 0) {
                std::memmove(window_, window_ + drop, std::size_t(held_ - drop));
                at_ += drop;
                held_ -= drop;
            }
            const int64_t more = std::min(int64_t(PictureWindow::size) - held_, end_ - (at_ + held_));
            if (more <= 0 || !read_at(data_, at_ + held_, window_ + held_, std::size_t(more), error_))
                return false;
            held_ += more;
        }
        return true;
    }

    // The bytes held from `pos` on, which hold() asked for.
    [[nodiscard]] const unsigned char* from(int64_t pos) const { return window_ + (pos - at_); }
    [[nodiscard]] int64_t held_from(int64_t pos) const { return at_ + held_ - pos; }

private:
    std::FILE* data_;
    int64_t end_;
    unsigned char* window_;
    int64_t at_;
    int* error_;
    int64_t held_ = 0;
};

// Hashes the spans [first, last), which lie in [start, end). Spans may
// overlap (a damaged lump can share pictures); each gets every byte of its
// own range, in order. Only the window is held: no state per span.
bool hash_run(std::FILE* data, std::vector<PictureSpan>& spans, std::size_t first, std::size_t last, int64_t start,
              int64_t end, PictureWindow& window, const PictureCheckKey& key, int* error)
{
    RunReader run(data, start, end, window.data(), error);
    for (std::size_t i = first; i < last; ++i) {
        // Spans of one place (textures whose headers name one picture) are hashed once.
        if (i > first && spans[i].pos == spans[i - 1].pos && spans[i].len == spans[i - 1].len) {
            spans[i].hash = spans[i - 1].hash;
            spans[i].check = spans[i - 1].check;
            continue;
        }
        PictureHash hash;
        PictureCheck check(key);
        int64_t pos = spans[i].pos;
        int64_t left = spans[i].len;
        do {
            if (!run.hold(pos, std::min<int64_t>(left, int64_t(PictureWindow::size))))
                return false;
            const int64_t take = std::min(left, run.held_from(pos));
            hash.add_checked(run.from(pos), std::size_t(take), check);
            pos += take;
            left -= take;
        } while (left > 0);
        spans[i].hash = hash.finish();
        spans[i].check = check.finish();
    }
    return true;
}

}  // namespace

void hash_held_pictures(const unsigned char* bytes, int64_t start, std::vector<PictureSpan>& spans,
                        const PictureCheckKey& key)
{
    // By place, so that spans of one place (textures whose headers name one
    // picture) are hashed once.
    std::sort(spans.begin(), spans.end(), by_place);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        PictureSpan& span = spans[i];
        if (i > 0 && span.pos == spans[i - 1].pos && span.len == spans[i - 1].len) {
            span.hash = spans[i - 1].hash;
            span.check = spans[i - 1].check;
            continue;
        }
        PictureHash hash;
        PictureCheck check(key);
        hash.add_checked(bytes + (span.pos - start), span.len, check);
        span.hash = hash.finish();
        span.check = check.finish();
    }
}

unsigned char* PictureWindow::data()
{
    if (bytes_.empty())
        bytes_.resize(size);
    return bytes_.data();
}

bool hash_pictures(std::FILE* data, std::vector<PictureSpan>& spans, PictureWindow& window, const PictureCheckKey& key,
                   int* error)
{
    std::sort(spans.begin(), spans.end(), by_place);
    for (std::size_t first = 0; first < spans.size();) {
        int64_t end = end_of(spans[first]);
        std::size_t last = first + 1;
        while (last < spans.size() && spans[last].pos <= end + read_through_gap) {
            end = std::max(end, end_of(spans[last]));
            ++last;
        }
        if (!hash_run(data, spans, first, last, spans[first].pos, end, window, key, error))
            return false;
        first = last;
    }
    return true;
}
