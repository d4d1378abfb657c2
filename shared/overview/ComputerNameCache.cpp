#include "shared/overview/ComputerNameCache.h"

#include <QPointer>
#include <QSysInfo>

#include "shared/shell/OffGuiThread.h"

namespace corvane {

std::optional<std::string> ComputerNameCache::systemHostName() {
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

ComputerNameCache::ComputerNameCache(Lookup lookup, QObject* parent) : QObject(parent) {
    // The cache may be deleted on the GUI thread while the answer is on its
    // way, so it is only looked at there.
    QPointer<ComputerNameCache> self(this);
    runOffGuiThread("computer name lookup", this, std::move(lookup), [self](std::optional<std::string> found) {
        self->name_ = std::move(found);
        emit self->changed();
    });
}

}  // namespace corvane

#include "moc_ComputerNameCache.cpp"
