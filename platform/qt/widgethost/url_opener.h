#pragma once
// Opens a link in the application the desktop associates with it (the
// "corvane" scheme hands it to the program).
#include <QUrl>

namespace corvane::platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

}  // namespace corvane::platform
