#include "shared/overview/ComputerNameCache.h"

#include <QMetaObject>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>

namespace corvane {

std::optional<std::string> ComputerNameCache::systemHostName() {
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

ComputerNameCache::ComputerNameCache(Lookup lookup, QObject* parent) : QObject(parent) {
    QPointer<ComputerNameCache> self(this);
    QThreadPool::globalInstance()->start([self, lookup = std::move(lookup)] {
        auto found = lookup();
        // Runs on the cache's thread, or not at all when it has gone.
        QMetaObject::invokeMethod(
            self.data(),
            [self, found = std::move(found)] {
                if (!self) return;
                self->name_ = found;
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

}  // namespace corvane

#include "moc_ComputerNameCache.cpp"
