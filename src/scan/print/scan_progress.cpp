#include "scan/print/scan_progress.h"

#include <chrono>
#include <cstdio>

#include "base/platform.h"
#include "scan/model/scan_console.h"
#include "scan/model/scan_model.h"

namespace {

constexpr double first_shown_after = 0.5;     // seconds: a quick scan shows nothing
constexpr double redrawn_after = 0.1;         // seconds: a terminal needs no more
constexpr int fewest_columns = 40;            // below this the line would say too little to help
constexpr int assumed_columns = 80;           // a terminal that does not tell its width
constexpr std::size_t short_form_below = 24;  // columns left for the file's name

std::string megabytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

}  // namespace

double ScanProgress::steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int ScanProgress::error_stream_columns()
{
    return terminal_columns(console_err);
}

ScanProgress::ScanProgress(bool shown, int total_files, int64_t total_bytes, Clock clock, Columns columns)
    : shown_(shown), total_files_(total_files), total_bytes_(total_bytes), clock_(std::move(clock)),
      columns_(std::move(columns)), started_(clock_())
{
}

ScanProgress::~ScanProgress()
{
    finish();
}

std::string ScanProgress::line(int done, int total_files, int64_t done_bytes, int64_t total_bytes,
                               const std::string& file, std::size_t columns)
{
    std::string text = "Scanning: " + std::to_string(done) + " of " + std::to_string(total_files) + " files, " +
                       megabytes(done_bytes) + " of " + megabytes(total_bytes) + " MB: ";
    // A narrow terminal gets the short form, which leaves room for the name.
    if (text.size() + short_form_below > columns)
        text = std::to_string(done) + "/" + std::to_string(total_files) + " files, " + megabytes(done_bytes) + "/" +
               megabytes(total_bytes) + " MB: ";
    std::string name = shown_path(file);
    if (text.size() + name.size() > columns) {
        const std::size_t room = columns > text.size() + 3 ? columns - text.size() - 3 : 0;
        name = "..." + name.substr(name.size() - std::min(room, name.size()));
    }
    return (text + name).substr(0, columns);
}

void ScanProgress::next_file(const std::string& file, int64_t size)
{
    if (shown_) {
        const double now = clock_();
        if (now - started_ >= first_shown_after && (drawn_ < 0 || now - drawn_ >= redrawn_after)) {
            const int told = columns_();
            const int columns = told > 0 ? told : assumed_columns;
            // A window made narrow during the scan loses the line drawn before.
            scan_status(columns < fewest_columns
                            ? std::string()
                            : line(done_, total_files_, done_bytes_, total_bytes_, file, std::size_t(columns - 1)));
            drawn_ = now;
        }
    }
    ++done_;
    done_bytes_ += size;
}

void ScanProgress::finish()
{
    if (drawn_ >= 0)
        scan_status("");
    drawn_ = -1;
}
