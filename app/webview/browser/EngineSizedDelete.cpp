#include "app/webview/browser/EngineSizedDelete.h"

#if defined(__SANITIZE_ADDRESS__)

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <link.h>

namespace {

// The code segments of the one library let through; empty until it is named.
std::atomic<std::uintptr_t> uncheckedBegin{0};
std::atomic<std::uintptr_t> uncheckedEnd{0};

bool fromUncheckedLibrary(const void* returnAddress) {
    const auto address = reinterpret_cast<std::uintptr_t>(returnAddress);
    return address >= uncheckedBegin.load(std::memory_order_relaxed) &&
           address < uncheckedEnd.load(std::memory_order_relaxed);
}

// The sanitizer's own sized deletes, which check the size; this file's
// definitions come first in the lookup, the run-time library's next. Looked
// up at the first call: other libraries' constructors delete before ours run.
template <typename Function>
Function sanitizerDelete(std::atomic<Function>& cached, const char* symbol) {
    Function function = cached.load(std::memory_order_relaxed);
    if (!function) {
        function = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, symbol));
        cached.store(function, std::memory_order_relaxed);
    }
    return function;
}

using Sized = void (*)(void*, std::size_t) noexcept;
using SizedAligned = void (*)(void*, std::size_t, std::align_val_t) noexcept;
std::atomic<Sized> checkedDelete{nullptr};
std::atomic<Sized> checkedDeleteArray{nullptr};
std::atomic<SizedAligned> checkedDeleteAligned{nullptr};
std::atomic<SizedAligned> checkedDeleteArrayAligned{nullptr};

struct Search {
    const char* prefix;
    std::uintptr_t begin = UINTPTR_MAX;
    std::uintptr_t end = 0;
};

int findLibrary(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    name = name ? name + 1 : info->dlpi_name;
    if (!name || std::strncmp(name, search->prefix, std::strlen(search->prefix)) != 0) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        search->begin = std::min(search->begin, begin);
        search->end = std::max(search->end, static_cast<std::uintptr_t>(begin + segment.p_memsz));
    }
    return 1;
}

}  // namespace

// A delete called from the let-through library goes to the unsized form,
// which checks everything but the size. Should the sanitizer's sized form be
// missing (another run-time library first), every caller gets the unsized one.
void operator delete(void* pointer, std::size_t size) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (Sized checked = sanitizerDelete(checkedDelete, "_ZdlPvm")) return checked(pointer, size);
    ::operator delete(pointer);
}

void operator delete[](void* pointer, std::size_t size) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (Sized checked = sanitizerDelete(checkedDeleteArray, "_ZdaPvm")) return checked(pointer, size);
    ::operator delete[](pointer);
}

void operator delete(void* pointer, std::size_t size, std::align_val_t alignment) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (SizedAligned checked = sanitizerDelete(checkedDeleteAligned, "_ZdlPvmSt11align_val_t"))
            return checked(pointer, size, alignment);
    ::operator delete(pointer, alignment);
}

void operator delete[](void* pointer, std::size_t size, std::align_val_t alignment) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (SizedAligned checked = sanitizerDelete(checkedDeleteArrayAligned, "_ZdaPvmSt11align_val_t"))
            return checked(pointer, size, alignment);
    ::operator delete[](pointer, alignment);
}

namespace corvane::webview {

bool uncheckSizedDeletesFrom(const char* libraryFileName) {
    Search search{libraryFileName};
    ::dl_iterate_phdr(findLibrary, &search);
    if (search.end == 0) return false;
    uncheckedEnd.store(0, std::memory_order_relaxed);
    uncheckedBegin.store(search.begin, std::memory_order_relaxed);
    uncheckedEnd.store(search.end, std::memory_order_relaxed);
    return true;
}

}  // namespace corvane::webview

#else

namespace corvane::webview {

bool uncheckSizedDeletesFrom(const char*) { return true; }

}  // namespace corvane::webview

#endif
