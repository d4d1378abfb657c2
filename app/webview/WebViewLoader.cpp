#include "app/webview/WebViewLoader.h"

#include <QCoreApplication>
#include <QLibrary>

#include <dlfcn.h>

#include "app/webview/EmbeddedBrowser.h"
#include "shared/shell/AppLog.h"

namespace corvane::webview {

namespace {
bool& loadedFlag() {
    static bool loaded = false;
    return loaded;
}
}  // namespace

Module* loadedWebViewModule() { return loadedFlag() ? loadWebViewModule() : nullptr; }

Module* loadWebViewModule() {
    loadedFlag() = true;
    static Module* module = [] () -> Module* {
        using Factory = Module* (*)();
        if (auto* linked = reinterpret_cast<Factory>(::dlsym(RTLD_DEFAULT, "corvaneWebViewModule"))) return linked();
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString& path : {dir + QStringLiteral("/libcorvane_webview.so"),
                                    dir + QStringLiteral("/../lib/corvane/libcorvane_webview.so")}) {
            QLibrary library(path);
            if (!library.load()) continue;
            if (auto factory = reinterpret_cast<Factory>(library.resolve("corvaneWebViewModule"))) {
                AppLog::log(AppLogLevel::info, "embedded browser loaded", "webview");
                return factory();
            }
        }
        AppLog::log(AppLogLevel::error, "embedded browser library not found", "webview");
        return nullptr;
    }();
    return module;
}

}  // namespace corvane::webview
