// A function of ours whose last act is a sized delete of the wrong size, as
// a callback or an overridden virtual the engine calls might end.
#include <cstddef>
#include <new>

void freeWithTheWrongSizeLast(void* allocation) { ::operator delete(allocation, std::size_t{16}); }
