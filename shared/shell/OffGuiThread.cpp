#include "shared/shell/OffGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace corvane {

void postToGuiThread(std::function<void()> call) {
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    }
}

bool runOffGuiThread(std::string label, std::function<void()> work) {
    return platform::processWorkers().post(std::move(label), std::move(work));
}

}  // namespace corvane
