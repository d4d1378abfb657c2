#include "app/webview/browser/EngineSizedDelete.h"

#if defined(__SANITIZE_ADDRESS__)

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// The code segments of the one library let through; empty until it is named.
std::atomic<std::uintptr_t> uncheckedBegin{0};
std::atomic<std::uintptr_t> uncheckedEnd{0};

// The caller is the function that called delete: this library's users
// compile without sibling calls (its build interface says so), so a
// function of theirs that deletes last, called from the let-through
// library, still returns through its own frame and is judged as itself,
// not as the library it returns to.
bool fromUncheckedLibrary(const void* returnAddress) {
    const auto address = reinterpret_cast<std::uintptr_t>(returnAddress);
    return address >= uncheckedBegin.load(std::memory_order_relaxed) &&
           address < uncheckedEnd.load(std::memory_order_relaxed);
}

// Standard error, without allocating (it may run inside a delete, and
// before main).
void say(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= std::size_t(n);
    }
}

const char* fileName(const char* path) {
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : path;
}

// Whether `function` is the sanitizer run-time's own (GCC's libasan,
// clang's libclang_rt.asan).
bool ofSanitizerRuntime(void* function) {
    Dl_info info{};
    if (!::dladdr(function, &info)) return false;
    const char* name = fileName(info.dli_fname);
    return name && (std::strncmp(name, "libasan", 7) == 0 || std::strncmp(name, "libclang_rt.asan", 16) == 0);
}

// The sanitizer's own sized delete of one kind, which checks the size:
// the next definition after this file's in the lookup. Looked up at the
// first call (other libraries' constructors delete before ours run), once.
// Where the next one is not the sanitizer's (its run-time linked into the
// program: the C++ library's comes next, which checks nothing), there is
// none, and that is said: those deletes then check all but their size.
struct CheckedDelete {
    const char* symbol;
    std::atomic<int> state{0};  // 0: not looked up, 1: found, 2: missing
    std::atomic<void*> function{nullptr};
};

void* checkedDelete(CheckedDelete& checked) {
    const int state = checked.state.load(std::memory_order_acquire);
    if (state == 1) return checked.function.load(std::memory_order_relaxed);
    if (state == 2) return nullptr;
    void* function = ::dlsym(RTLD_NEXT, checked.symbol);
    if (function && ofSanitizerRuntime(function)) {
        checked.function.store(function, std::memory_order_relaxed);
        checked.state.store(1, std::memory_order_release);
        return function;
    }
    int expected = 0;
    if (checked.state.compare_exchange_strong(expected, 2, std::memory_order_acq_rel)) {
        Dl_info info{};
        const char* next = function && ::dladdr(function, &info) ? fileName(info.dli_fname) : nullptr;
        say(program_invocation_short_name);
        say(": the address sanitizer's own sized delete ");
        say(checked.symbol);
        say(" was not found (the next one is ");
        say(next && *next ? next : "none");
        say("'s): no delete of that kind has its size checked in this process\n");
    }
    return nullptr;
}

using Sized = void (*)(void*, std::size_t) noexcept;
using SizedAligned = void (*)(void*, std::size_t, std::align_val_t) noexcept;
CheckedDelete checkedPlain{"_ZdlPvm"};
CheckedDelete checkedArray{"_ZdaPvm"};
CheckedDelete checkedAligned{"_ZdlPvmSt11align_val_t"};
CheckedDelete checkedArrayAligned{"_ZdaPvmSt11align_val_t"};

struct Search {
    const char* prefix;
    std::uintptr_t begin = UINTPTR_MAX;
    std::uintptr_t end = 0;
};

int findLibrary(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    const char* name = fileName(info->dlpi_name);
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
// which checks everything but the size; so does every other where the
// sanitizer's sized form is missing (said once, above).
void operator delete(void* pointer, std::size_t size) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (auto checked = reinterpret_cast<Sized>(checkedDelete(checkedPlain))) return checked(pointer, size);
    ::operator delete(pointer);
}

void operator delete[](void* pointer, std::size_t size) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (auto checked = reinterpret_cast<Sized>(checkedDelete(checkedArray))) return checked(pointer, size);
    ::operator delete[](pointer);
}

void operator delete(void* pointer, std::size_t size, std::align_val_t alignment) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (auto checked = reinterpret_cast<SizedAligned>(checkedDelete(checkedAligned)))
            return checked(pointer, size, alignment);
    ::operator delete(pointer, alignment);
}

void operator delete[](void* pointer, std::size_t size, std::align_val_t alignment) noexcept {
    if (!fromUncheckedLibrary(__builtin_return_address(0)))
        if (auto checked = reinterpret_cast<SizedAligned>(checkedDelete(checkedArrayAligned)))
            return checked(pointer, size, alignment);
    ::operator delete[](pointer, alignment);
}

namespace corvane::webview {

bool uncheckSizedDeletesFrom(const char* libraryFileName) {
    // Whether the sizes are checked at all is known (and said) from here on.
    for (CheckedDelete* checked : {&checkedPlain, &checkedArray, &checkedAligned, &checkedArrayAligned})
        checkedDelete(*checked);
    Search search{libraryFileName};
    ::dl_iterate_phdr(findLibrary, &search);
    if (search.end == 0) {
        say(program_invocation_short_name);
        say(": ");
        say(libraryFileName);
        say(" is not loaded: its sized deletes are checked as every other's\n");
        return false;
    }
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
