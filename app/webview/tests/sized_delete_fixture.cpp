// A library whose own code frees with a sized delete of the wrong size, as
// the web engine's does.
#include <cstddef>
#include <new>

extern "C" __attribute__((visibility("default"), noinline)) void sizedDeleteFixtureFreesWrongSize() {
    void* volatile allocation = ::operator new(32);
    ::operator delete(allocation, std::size_t{16});
}
