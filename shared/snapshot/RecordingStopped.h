#pragma once
// What the History and Overview say while the app-group lock cannot be used
// (AppGroupStateLock.h): nothing of the snapshot, the history or the hourly
// usage is recorded then, and the pages would otherwise only grow older.

#include <QString>

#include <optional>

namespace corvane::recording_stopped {

// A line naming the lock file and why it cannot be used; none while the lock
// works (or has not failed in this process).
std::optional<QString> text();

}  // namespace corvane::recording_stopped
