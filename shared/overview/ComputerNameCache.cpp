#include "shared/overview/ComputerNameCache.h"

#include <QCoreApplication>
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
        // Posted to the application, not to the cache: the cache may be
        // deleted on the GUI thread while this post is on its way, so it is
        // only looked at there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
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
