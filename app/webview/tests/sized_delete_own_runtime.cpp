// A program with the address sanitizer's run-time linked into it: the next
// sized delete after the filter's is then the C++ library's, which checks
// nothing, so the filter has no checked one to hand deletes to. It frees
// with the wrong size and prints "freed" once it is still there.
#include <cstddef>
#include <cstdio>
#include <new>

#include "app/webview/browser/EngineSizedDelete.h"

int main() {
    corvane::webview::uncheckSizedDeletesFrom("libc.so");
    void* volatile allocation = ::operator new(32);
    ::operator delete(allocation, std::size_t{16});
    std::puts("freed");
    return 0;
}
