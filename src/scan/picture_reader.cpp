#include "scan/picture_reader.h"

#include <algorithm>

#include "mapfiles/binfile.h"
#include "scan/picture_hash.h"

namespace {

// Bytes between two pictures that are read through rather than skipped with
// a read of their own: a texture's smaller mip levels and the next header.
constexpr int64_t read_through_gap = 8 * 1024;

int64_t end_of(const PictureSpan& span)
{
    return span.pos + span.len;
}

// Hashes the spans [first, last), which lie in [start, end), reading that
// range window by window. Spans may overlap (a damaged lump can share
// pictures); each gets every byte of its own range, in order.
bool hash_run(std::FILE* data, std::vector<PictureSpan>& spans, std::size_t first, std::size_t last, int64_t start,
              int64_t end, PictureWindow& window)
{
    std::vector<PictureHash> hashes(last - first);
    std::size_t unfinished = first;  // spans before it end inside the windows read so far
    for (int64_t at = start; at < end;) {
        const int64_t len = std::min<int64_t>(int64_t(PictureWindow::size), end - at);
        if (!read_at(data, at, window.data(), std::size_t(len)))
            return false;
        for (std::size_t i = unfinished; i < last && spans[i].pos < at + len; ++i) {
            const int64_t from = std::max(spans[i].pos, at);
            const int64_t to = std::min(end_of(spans[i]), at + len);
            if (from < to)
                hashes[i - first].add(window.data() + (from - at), std::size_t(to - from));
        }
        at += len;
        while (unfinished < last && end_of(spans[unfinished]) <= at)
            ++unfinished;
    }
    for (std::size_t i = first; i < last; ++i)
        spans[i].hash = hashes[i - first].finish();
    return true;
}

}  // namespace

unsigned char* PictureWindow::data()
{
    if (bytes_.empty())
        bytes_.resize(size);
    return bytes_.data();
}

bool hash_pictures(std::FILE* data, std::vector<PictureSpan>& spans, PictureWindow& window)
{
    std::sort(spans.begin(), spans.end(), [](const PictureSpan& a, const PictureSpan& b) { return a.pos < b.pos; });
    for (std::size_t first = 0; first < spans.size();) {
        int64_t end = end_of(spans[first]);
        std::size_t last = first + 1;
        while (last < spans.size() && spans[last].pos <= end + read_through_gap) {
            end = std::max(end, end_of(spans[last]));
            ++last;
        }
        if (!hash_run(data, spans, first, last, spans[first].pos, end, window))
            return false;
        first = last;
    }
    return true;
}
