// Linked into the test copies of the programs (mipshift_allocfail,
// mipscan_allocfail) only: every global operator new and delete, counting
// the allocations and failing the Nth one, as an allocator that runs out of
// memory would. Two environment variables, read at the first allocation:
//   MIPSHIFT_ALLOC_FAIL  N: the Nth allocation fails (a throwing new throws
//                        std::bad_alloc, a nothrow new returns nullptr);
//                        unset or 0: none fails.
//   MIPSHIFT_ALLOC_LOG   a file that receives, when the process exits, the
//                        number of allocations made and whether the chosen one
//                        failed: "allocations 1234 failed 1".
// Memory comes from malloc and goes back to free, so that AddressSanitizer,
// which watches malloc, still finds leaks and bad frees without taking the
// replaced operators for a mismatch.
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<unsigned long> allocations{0};
std::atomic<bool> failed{false};

unsigned long chosen()
{
    // getenv and strtoul allocate nothing; the guard of a local static neither.
    static const unsigned long n = [] {
        const char* text = std::getenv("MIPSHIFT_ALLOC_FAIL");
        return text ? std::strtoul(text, nullptr, 10) : 0UL;
    }();
    return n;
}

// Counts one allocation; true when it is the one to fail.
bool fails_now()
{
    const unsigned long n = allocations.fetch_add(1) + 1;
    if (n != chosen())
        return false;
    failed = true;
    return true;
}

void* allocate(std::size_t size, std::size_t alignment)
{
    if (fails_now())
        return nullptr;
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* memory = nullptr;
    return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment)
{
    void* memory = allocate(size, alignment);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

// Writes the log when the process exits through exit() or the end of main.
struct ExitLog {
    ExitLog() = default;
    ExitLog(const ExitLog&) = delete;
    ExitLog& operator=(const ExitLog&) = delete;
    ExitLog(ExitLog&&) = delete;
    ExitLog& operator=(ExitLog&&) = delete;
    ~ExitLog()
    {
        const char* path = std::getenv("MIPSHIFT_ALLOC_LOG");
        if (!path)
            return;
        char text[64];
        const int length =
            std::snprintf(text, sizeof text, "allocations %lu failed %d\n", allocations.load(), failed.load() ? 1 : 0);
        const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        const ssize_t written = write(fd, text, std::size_t(length));
        (void)written;  // a log cut short reads as no log: the test says so
        close(fd);
    }
} exit_log;

}  // namespace

void* operator new(std::size_t size)
{
    return allocate_or_throw(size, 0);
}

void* operator new[](std::size_t size)
{
    return allocate_or_throw(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate_or_throw(size, std::size_t(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate_or_throw(size, std::size_t(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment));
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
