/*
 * Counts the allocations, frees and blocking lock calls a thread makes between startWatching and
 * stopWatching, by defining those functions itself. A replacement adds to its own thread's
 * counters while that thread is watching, then passes the call on: memory to glibc's __libc_
 * names, locks to the address dlsym finds. Operators new and delete skip the counting malloc and
 * free and use the raw allocator through macros. In a sanitizer build only the operators are
 * replaced, and they use the ordinary malloc and free.
 */
#include "AudioThreadWatch.h"
#include "tests/support/Sanitized.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

namespace
{
// Local-exec thread-locals in the executable: reading them never calls into the allocator.
thread_local bool watching = false;
// Each thread has its own three and only that thread touches them, so plain longs need no atomics.
thread_local long allocations = 0, frees = 0, locks = 0;

inline void countAllocation() noexcept
{
    if (watching)
        ++allocations;
}

// Freeing null does nothing, so it is not counted.
inline void countFree(void* block) noexcept
{
    if (watching && block != nullptr)
        ++frees;
}
} // namespace

namespace rt
{
void startWatching() noexcept
{
    // Zeroed before the flag goes up. Watches do not nest: a second start drops the count so far,
    // and one stop ends both.
    allocations = frees = locks = 0;
    watching = true;
}

Tally stopWatching() noexcept
{
    watching = false;
    // In the order of Tally's fields: allocations, frees, locks.
    return { allocations, frees, locks };
}

bool watchesLibc() noexcept
{
    return !QIRO_SANITIZED;
}
} // namespace rt

#if !QIRO_SANITIZED
// glibc's allocator under its own names, so that the replacements below can reach it.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

extern "C" void* malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

// One allocation and no free, even when the block moves and the old one is released inside glibc.
// Allocations and frees therefore need not balance.
extern "C" void* realloc(void* block, size_t size)
{
    countAllocation();
    return __libc_realloc(block, size);
}

extern "C" void* memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

// Errors come back as the return value and leave *out alone. A bad alignment is refused before
// anything is counted: 0 and 4 are below the 8 bytes of a 64-bit pointer, and 24 is no power of
// two (24 & 23 is 16).
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    countAllocation();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return 12; // ENOMEM
    *out = block;
    return 0;
}

// Serves blocks from all the forms above, aligned or not, since they share glibc's heap.
extern "C" void free(void* block)
{
    countFree(block);
    __libc_free(block);
}

namespace
{
// The library's own function behind a replaced one, looked up on first use (dlsym takes no
// pthread lock of its own; a race only looks it up twice).
template <typename Fn>
Fn next(std::atomic<Fn>& cache, const char* name) noexcept
{
    Fn fn = cache.load(std::memory_order_acquire);
    if (fn == nullptr)
    {
        // RTLD_NEXT searches the libraries after this one. Calling the function by its plain name
        // would come back to the replacement and recurse without end.
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        cache.store(fn, std::memory_order_release);
    }
    return fn;
}

// Constant-initialised to null, so a lock taken while other static objects are still being built
// already finds a usable cache.
std::atomic<int (*)(pthread_mutex_t*)> realMutexLock { nullptr };
std::atomic<int (*)(pthread_rwlock_t*)> realReadLock { nullptr };
std::atomic<int (*)(pthread_rwlock_t*)> realWriteLock { nullptr };

// Counts the call, not the wait: an uncontended lock counts too. The try forms are not replaced
// and go uncounted.
inline void countLock() noexcept
{
    if (watching)
        ++locks;
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    countLock();
    return next(realMutexLock, "pthread_mutex_lock")(mutex);
}

extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept
{
    countLock();
    return next(realReadLock, "pthread_rwlock_rdlock")(lock);
}

extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept
{
    countLock();
    return next(realWriteLock, "pthread_rwlock_wrlock")(lock);
}
// Straight to glibc: std::malloc here would enter the replacement above and count each new twice.
#define QIRO_RAW_ALLOC(size) __libc_malloc(size)
#define QIRO_RAW_ALIGNED(alignment, size) __libc_memalign(alignment, size)
#define QIRO_RAW_FREE(block) __libc_free(block)
#else
// aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20 bytes at
// 16 become 35 / 16 * 16 = 32.
#define QIRO_RAW_ALLOC(size) std::malloc(size)
// clang-format off
#define QIRO_RAW_ALIGNED(alignment, size) std::aligned_alloc(alignment, ((size) + (alignment) - 1) / (alignment) * (alignment))
// clang-format on
#define QIRO_RAW_FREE(block) std::free(block)
#endif

// operator new and delete in every form, counted once each (not again in malloc).
namespace
{
// A size of 0 asks for 1 byte, because operator new must return a real pointer. Null then only
// means that memory ran out.
void* allocate(std::size_t size) noexcept
{
    countAllocation();
    return QIRO_RAW_ALLOC(size != 0 ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    countAllocation();
    auto a = static_cast<std::size_t>(alignment);
    if (a < sizeof(void*))
        a = sizeof(void*);
    return QIRO_RAW_ALIGNED(a, size != 0 ? size : 1);
}

// Both raw allocators give blocks that the plain free takes, so every delete form ends here and
// drops its size and alignment.
void release(void* block) noexcept
{
    countFree(block);
    QIRO_RAW_FREE(block);
}
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    // The throwing forms turn null into bad_alloc; the nothrow forms below hand the null to the
    // caller.
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = allocateAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment)
{
    if (void* block = allocateAligned(size, alignment))
        return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

[[gnu::noinline]] void operator delete(void* block) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
[[gnu::noinline]] void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { release(block); }
