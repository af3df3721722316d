/*
 * Builds whole transfers, a device flush and a close out of single system calls that may be short,
 * interrupted or failed, and reports failures as errno values. The reads, writes, syncs and closes
 * go through the `file_calls` table, so replacing an entry changes what these functions do. Flush
 * before closing, since close_stream reports an interrupted close as success.
 */
#include "base/file_io.h"

#include <cerrno>

#include "base/retry.h"
#include "base/system_calls.h"

namespace {

int system_close(std::FILE* stream)
{
    return std::fclose(stream) == 0 ? 0 : -1;
}

// The errno value of the call that just failed; EIO where it set none.
int failure_reason()
{
    return errno != 0 ? errno : EIO;
}

}  // namespace

std::FILE* open_failed(OpenStatus& status, open_failure failure, int error)
{
    status.failure = failure;
    status.error = error;
    return nullptr;
}

// Filled by position: `link` and `rename` share a signature, so swapping them would still compile.
FileCalls file_calls = {system_read,   system_write, system_sync,   system_close,  system_hold,
                        system_create, system_link,  system_rename, system_remove, system_sync_folder};

Transfer read_at_position(std::FILE* stream, long long pos, void* buffer, std::size_t len)
{
    Transfer transfer;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    while (transfer.done < len) {
        // With len 100 and a first read of 60, the next asks for 40 bytes at pos + 60.
        const long long got = retry_interrupted([&] {
            return file_calls.read(stream, bytes + transfer.done, len - transfer.done,
                                   pos + static_cast<long long>(transfer.done));
        });
        if (got == 0)
            break;  // the end of the file
        if (got < 0) {
            transfer.error = failure_reason();
            break;
        }
        transfer.done += static_cast<std::size_t>(got);
    }
    return transfer;
}

Transfer write_at_position(std::FILE* stream, long long pos, const void* buffer, std::size_t len)
{
    Transfer transfer;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    while (transfer.done < len) {
        const long long put = retry_interrupted([&] {
            return file_calls.write(stream, bytes + transfer.done, len - transfer.done,
                                    pos + static_cast<long long>(transfer.done));
        });
        if (put == 0) {
            // Nothing written and no error: trying again could go on for ever.
            transfer.error = EIO;
            break;
        }
        if (put < 0) {
            // `done` keeps the bytes written before the failure.
            transfer.error = failure_reason();
            break;
        }
        transfer.done += static_cast<std::size_t>(put);
    }
    return transfer;
}

int flush_to_device(std::FILE* stream)
{
    // The sync reaches only what has left the stream's own buffer.
    if (std::fflush(stream) != 0)
        return failure_reason();
    return retry_interrupted([&] { return file_calls.sync(stream); }) == 0 ? 0 : failure_reason();
}

int close_stream(std::FILE* stream)
{
    // A stale EINTR would make a failed close count as done.
    errno = 0;
    if (file_calls.close(stream) == 0 || errno == EINTR)
        return 0;
    return failure_reason();
}
