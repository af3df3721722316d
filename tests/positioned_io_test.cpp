// Positioned reads and writes of the file layer: one call per record when
// the system moves everything at once, continued when it moves less, tried
// again when interrupted; and the flush and close that end a written target.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mapfiles/binfile.h"
#include "support/file_call_faults.h"
#include "support/scratch.h"

namespace {

bytes pattern(std::size_t n, unsigned char seed)
{
    bytes data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = static_cast<unsigned char>(seed + i * 7);
    return data;
}

}  // namespace

TEST(PositionedIo, ShortAndInterruptedTransfersComplete)
{
    struct Case {
        const char* why;
        std::size_t chunk;
        bool interrupt;
        std::size_t write_calls;  // calls the 100-byte write takes
    };
    const Case cases[] = {
        {"one call moves everything", SIZE_MAX, false, 1},
        {"each call moves 7 bytes", 7, false, 15},
        {"each call is interrupted once", SIZE_MAX, true, 1},
        {"short and interrupted", 33, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const bytes before = pattern(300, 1);
        const std::string path = dir.write("x.bsp", before);
        const bytes record = pattern(100, 99);
        FileCallFaults faults;
        faults->chunk = c.chunk;
        faults->interrupt = c.interrupt;
        OpenStatus status;
        {
            unique_file data = open_target(path.c_str(), status);
            ASSERT_TRUE(data);
            ASSERT_TRUE(write_at(data.get(), 150, record.data(), record.size()));
            EXPECT_EQ(faults->writes.size(), c.write_calls);
            bytes back(120);
            ASSERT_TRUE(read_at(data.get(), 140, back.data(), back.size()));
            EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin() + 10));
        }
        bytes expected = before;
        std::copy(record.begin(), record.end(), expected.begin() + 150);
        EXPECT_TRUE(read_bytes(path) == expected);
    }
}

// A read that meets the end of the file is no error but not a whole record;
// a failed call ends the transfer with its error and what was moved before it.
TEST(PositionedIo, EndOfFileAndFailedCalls)
{
    ScratchDir dir;
    const std::string path = dir.write("x.bsp", pattern(50, 3));
    FileCallFaults faults;
    faults->chunk = 8;
    faults->fail_write = 3;
    OpenStatus status;
    unique_file data = open_target(path.c_str(), status);
    ASSERT_TRUE(data);

    unsigned char buffer[40];
    const Transfer tail = read_at_position(data.get(), 30, buffer, sizeof buffer);
    EXPECT_EQ(tail.done, 20u);
    EXPECT_EQ(tail.error, 0);
    EXPECT_FALSE(read_at(data.get(), 30, buffer, sizeof buffer));
    EXPECT_FALSE(read_at(data.get(), -1, buffer, 1));

    const Transfer cut = write_at_position(data.get(), 0, buffer, sizeof buffer);
    EXPECT_EQ(cut.done, 16u);
    EXPECT_EQ(cut.error, EIO);
}

TEST(PositionedIo, SavingReportsAFailedFlushOrClose)
{
    struct Case {
        const char* why;
        int sync_error;
        int close_error;
        int result;
    };
    const Case cases[] = {
        {"both work", 0, 0, 0},
        {"the flush fails", EIO, 0, EIO},
        {"the close fails", 0, ENOSPC, ENOSPC},
        {"both fail: the first failure counts", EIO, ENOSPC, EIO},
        {"an interrupted close has closed the file", 0, EINTR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const std::string path = dir.write("x.bsp", pattern(10, 0));
        FileCallFaults faults;
        faults->sync_error = c.sync_error;
        faults->close_error = c.close_error;
        faults->interrupt = true;  // an interrupted flush is tried again
        OpenStatus status;
        unique_file data = open_target(path.c_str(), status);
        ASSERT_TRUE(data);
        EXPECT_EQ(save_and_close(std::move(data)), c.result);
        EXPECT_EQ(faults->syncs, 1);
    }
}
