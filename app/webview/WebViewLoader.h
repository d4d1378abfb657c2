#pragma once
// Finds the embedded browser library on first use: already in the process
// (tests link it), else beside the program or in its installed library
// folder (app/InstallLayout.h).
// Null, with one log line, when it cannot be loaded.

#include <QByteArray>

namespace corvane::webview {
class Module;
Module* loadWebViewModule();
// The module only when something has loaded it already; never loads it.
Module* loadedWebViewModule();
// The loopback test CA the embedded browser trusts, in a test-mode run
// only (CORVANE_TEST_CA_FILE); empty otherwise.
QByteArray testCaPem();
}  // namespace corvane::webview
