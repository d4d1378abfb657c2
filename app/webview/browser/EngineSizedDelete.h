// Under the address sanitizer, a sized delete whose size differs from the
// allocation's is reported as a new-delete-type-mismatch. The web engine's
// own code (Chromium's, built without the sanitizer) frees some of its
// objects that way, and no suppression file covers that check; this lets one
// library's deletes through unchecked while every other caller's, ours
// included, is checked as before. Outside the address sanitizer it does
// nothing.
#pragma once

namespace corvane::webview {

// Sized deletes called from code of the loaded library whose file name starts
// with `libraryFileName` (e.g. "libQt6WebEngineCore.so") are not checked for
// their size; the other checks (double free, wrong kind of delete) still are.
// Returns false when no such library is loaded (nothing is let through).
bool uncheckSizedDeletesFrom(const char* libraryFileName);

}  // namespace corvane::webview
