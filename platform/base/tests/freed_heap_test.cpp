// Freed small blocks stay with the process until handed back: the pages
// counted as its own fall by most of what was freed.
#include "platform/base/freed_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <fstream>
#include <latch>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace corvane::platform {
namespace {

long privateDirtyKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string key; rollup >> key;) {
        long kib = 0;
        if (key == "Private_Dirty:" && rollup >> kib) return kib;
        rollup.ignore(1 << 12, '\n');
    }
    return -1;
}

TEST(FreedHeap, FreedPagesGoBackToTheSystem) {
    if (privateDirtyKiB() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages, not the C library's";
#endif
    // 48 MiB in blocks below the allocator's mapping size, written so their
    // pages are the process's; one block in 64 stays, as live objects do.
    constexpr std::size_t block = 4096;
    std::vector<std::unique_ptr<char[]>> blocks(48 * 256);
    for (auto& b : blocks) {
        b.reset(new char[block]);
        std::memset(b.get(), 1, block);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i % 64 != 0) blocks[i].reset();
    const long held = privateDirtyKiB();
    returnFreedHeap();
    const long after = privateDirtyKiB();
    EXPECT_LT(after, held - 32 * 1024) << "held " << held << " KiB, after " << after << " KiB";
}

// The heaps the allocator reports, the main one included.
int heapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    ::malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int heaps = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1)) ++heaps;
    return heaps;
}

TEST(FreedHeap, ThreadsShareTheHeapsAllowed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator has heaps of its own";
#endif
    shareHeaps(2);
    // Eight threads allocating at once, each holding its block until all have one.
    constexpr int threads = 8;
    std::latch allHold(threads);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&allHold] {
            auto block = std::make_unique<char[]>(4096);
            std::memset(block.get(), 1, 4096);
            allHold.arrive_and_wait();
        });
    for (auto& t : running) t.join();
    EXPECT_LE(heapCount(), 2);
}

}  // namespace
}  // namespace corvane::platform
