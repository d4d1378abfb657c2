// Under the address sanitizer, a sized delete whose size differs from the
// allocation's is reported as a new-delete-type-mismatch. The web engine's
// own code (Chromium's, built without the sanitizer) frees some of its
// objects that way, and no suppression file covers that check; this lets one
// library's deletes through unchecked while every other caller's, ours
// included, is checked as before. Outside the address sanitizer it does
// nothing.
//
// A delete is judged by the code it returns to. A function that deletes as
// its last act may jump to the delete instead of calling it (a sibling call,
// at -O2), leaving no frame of its own: the delete then returns to that
// function's caller, and a function of ours called from the engine (an
// overridden virtual, a callback) would pass for the engine. No walk of the
// stack finds the function that jumped, so the code that links this is
// compiled without sibling calls (the library's build interface says so):
// every delete of ours returns into our own code.
//
// Where the sanitizer's own sized delete is not found (its run-time linked
// into the program, where the next one is the C++ library's), the sizes of
// no delete are checked at all, and that is said on standard error.
#pragma once

namespace corvane::webview {

// Sized deletes called from code of the loaded library whose file name starts
// with `libraryFileName` (e.g. "libQt6WebEngineCore.so") are not checked for
// their size; the other checks (double free, wrong kind of delete) still are.
// Returns false when no such library is loaded (nothing is let through; said
// on standard error). Looks up the sanitizer's own sized deletes first, so
// their absence is said at once.
bool uncheckSizedDeletesFrom(const char* libraryFileName);

}  // namespace corvane::webview
