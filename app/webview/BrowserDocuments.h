#pragma once
// The refresh's reading through the embedded browser: the program's
// persistent profile (the one the sign-in sheet signs in with), a page that
// no window shows in the browser process, and the profile closed again
// afterwards when nothing else holds it, so the engine writes out what the
// reading changed and the process ends.

#include "app/refresh/RefreshServices.h"

#include <QString>

#include <functional>

namespace corvane {

namespace webview {
class Module;
}

class EmbeddedBrowserDocuments final : public BrowserDocumentReader {
public:
    // `module` gives the program's browser (null when it is not installed);
    // `profilePath` is the persistent profile's folder.
    EmbeddedBrowserDocuments(std::function<webview::Module*()> module, QString profilePath);
    void read(Request request, std::function<void(Outcome)> done) override;

private:
    std::function<webview::Module*()> module_;
    QString profilePath_;
};

}  // namespace corvane
