#pragma once
// Finds the embedded browser library on first use: already in the process
// (tests link it), else beside the program or in its installed library
// folder (app/InstallLayout.h).
// Null, with one log line, when it cannot be loaded.

namespace corvane::webview {
class Module;
Module* loadWebViewModule();
// The module only when something has loaded it already; never loads it.
Module* loadedWebViewModule();
}  // namespace corvane::webview
