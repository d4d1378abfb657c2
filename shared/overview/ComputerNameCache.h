#pragma once
// This computer's name for the Overview's sync tile: looked up once, off the
// GUI thread, and published with one change.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace corvane {

class ComputerNameCache : public QObject {
    Q_OBJECT

public:
    using Lookup = std::function<std::optional<std::string>()>;
    // This computer's name as its owner knows it: the desktop's pretty host
    // name ("Anna's ThinkPad", from /etc/machine-info), else the host name;
    // none when both are empty.
    static std::optional<std::string> systemHostName();
    // The same from a given machine-info file and host name.
    static std::optional<std::string> nameFrom(const QString& machineInfoPath, const QString& hostName);

    // Starts the lookup on the thread pool at once.
    explicit ComputerNameCache(Lookup lookup = systemHostName, QObject* parent = nullptr);

    // Absent until the lookup has finished, and for good without a name.
    const std::optional<std::string>& name() const { return name_; }

signals:
    void changed();

private:
    std::optional<std::string> name_;
};

}  // namespace corvane
