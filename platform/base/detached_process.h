#pragma once
// Starts a program as a process of its own: a new session, not our child
// (nothing has to wait for it), holding no descriptor of ours but 0, 1 and
// 2. A descriptor the program opened without close-on-exec (a library's
// socket, say) would otherwise live on in it and keep what it belongs to
// alive after the program quits.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

struct DetachedProcessResult {
    std::optional<pid_t> pid;  // none: not started
    std::string error;         // why not, when not
};

// `environment`: "NAME=value" entries; none keeps this process's. The
// result arrives after the program was executed or failed to be.
DetachedProcessResult startDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                                           const std::optional<std::vector<std::string>>& environment = std::nullopt);

}  // namespace corvane::platform
