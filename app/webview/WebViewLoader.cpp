#include "app/webview/WebViewLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

#include <cstdlib>

#include <dlfcn.h>

#include "app/InstallLayout.h"
#include "app/webview/EmbeddedBrowser.h"
#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::webview {

namespace {
// The library has no log of its own: its lines go to the program's.
Module* withProgramLog(Module* module) {
    if (module)
        module->setLog([](AppLogLevel level, const std::string& category, const std::string& message) {
            AppLog::log(level, message, category);
        });
    return module;
}

bool& loadedFlag() {
    static bool loaded = false;
    return loaded;
}
}  // namespace

Module* loadedWebViewModule() { return loadedFlag() ? loadWebViewModule() : nullptr; }

QByteArray testCaPem() {
    // Only a test-mode run trusts the loopback test CA, and only that one.
    if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::test) return {};
    const char* caFile = std::getenv("CORVANE_TEST_CA_FILE");
    if (!caFile) return {};
    QFile file(QString::fromLocal8Bit(caFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Module* loadWebViewModule() {
    loadedFlag() = true;
    static Module* module = [] () -> Module* {
        using Factory = Module* (*)();
        if (auto* linked = reinterpret_cast<Factory>(::dlsym(RTLD_DEFAULT, "corvaneWebViewModule"))) return withProgramLog(linked());
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString& path : install_layout::webViewLibraryCandidates(dir)) {
            QLibrary library(path);
            if (!library.load()) continue;
            if (auto factory = reinterpret_cast<Factory>(library.resolve("corvaneWebViewModule"))) {
                AppLog::log(AppLogLevel::info, "embedded browser loaded", "webview");
                return withProgramLog(factory());
            }
        }
        AppLog::log(AppLogLevel::error, "embedded browser library not found", "webview");
        return nullptr;
    }();
    return module;
}

}  // namespace corvane::webview
