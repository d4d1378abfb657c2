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
    // The system's host name; none when it reports an empty one.
    static std::optional<std::string> systemHostName();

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
