/*
 * Passes a link to Qt's desktop services and returns their answer.
 */
#include "platform/qt/widgethost/url_opener.h"

#include <QDesktopServices>

namespace corvane::platform {

bool DesktopUrlOpener::open(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace corvane::platform
