#pragma once
// Memory the allocator keeps after it was freed. Building a screen makes
// and drops many small objects (its drafts, the style's polish); the freed
// pages stay with the process, counted as its own, until handed back.

namespace corvane::platform {

// Hands the whole free pages of every heap back to the system; what is in
// use stays where it is. Costs a walk of the heap: call it when work settles.
void returnFreedHeap();

// Lets all threads share at most `heaps` heaps. Each thread that once
// allocated otherwise keeps a heap of its own, and most of the program's
// threads sit idle. Call it before the first thread starts.
void shareHeaps(int heaps);

}  // namespace corvane::platform
