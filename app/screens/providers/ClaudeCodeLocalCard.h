#pragma once
// The overview's card of what the local coding assistant's last 30 days would
// have cost at API rates, from its session logs on this computer. Loads once,
// off the GUI thread, the first time it comes on screen; takes no room until
// there is something to show.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "shared/bindings/BridgeMirrors.h"

class QFrame;
class QLabel;
class QVBoxLayout;

namespace corvane {

class ClaudeCodeLocalCard : public QWidget {
    Q_OBJECT

public:
    // Runs on a worker thread; blocks while the logs are read.
    using Loader = std::function<ClaudeCodeLocalUsage(std::uint32_t days)>;

    explicit ClaudeCodeLocalCard(QWidget* parent = nullptr);
    ClaudeCodeLocalCard(Loader loader, QWidget* parent);

    void loadIfNeeded();
    bool didLoad() const { return didLoad_; }
    const std::optional<ClaudeCodeLocalUsage>& usage() const { return usage_; }
    // The drawn surface; hidden while there is nothing to show.
    QFrame* surface() const { return surface_; }

signals:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUsage(ClaudeCodeLocalUsage usage);
    void render();

    Loader loader_;
    std::optional<ClaudeCodeLocalUsage> usage_;
    bool didLoad_ = false;
    QFrame* surface_ = nullptr;
};

}  // namespace corvane
