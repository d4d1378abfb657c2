#pragma once
// The refresh's reading through the embedded browser: the program's
// persistent profile (the one the sign-in sheet signs in with), a page that
// no window shows, and the profile closed again afterwards when nothing had
// it open before, so the engine writes out what the reading changed.

#include "app/refresh/RefreshServices.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace corvane {

namespace webview {
class Module;
}

class EmbeddedBrowserDocuments final : public BrowserDocumentReader {
public:
    // `module` loads the embedded browser (null when it cannot be loaded);
    // `profilePath` is the persistent profile's folder.
    EmbeddedBrowserDocuments(std::function<webview::Module*()> module, QString profilePath, QByteArray testCaPem = {});
    void read(Request request, std::function<void(Outcome)> done) override;

private:
    std::function<webview::Module*()> module_;
    QString profilePath_;
    QByteArray testCaPem_;
};

}  // namespace corvane
