#pragma once
// What the connection log sheet shows: its bilingual texts and the log's
// entries, newest first, with runs of identical neighbours folded into one
// row with a count.

#include "shared/privacy/PrivacyAuditLog.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

namespace ConnectionLogPresentation {

struct Texts {
    QString title;
    QString note;
    QString empty;
    QString done;
    QString clear;
};
// English or Polish as isPolishLanguage() says now.
Texts texts();

struct Group {
    QString id;                   // the first entry's identifier, upper case
    PrivacyAuditLog::Entry entry;  // the newest of the run
    int count = 1;
};

// Sorted newest first (equal times by descending identifier text), then
// neighbours with equal purpose, host, outcome and status code fold.
std::vector<Group> groupedEntries(std::vector<PrivacyAuditLog::Entry> entries);

// "<purpose> · <shown host>"
QString titleLine(const PrivacyAuditLog::Entry& entry,
                  const std::function<std::string(std::string_view)>& displayHostName);
// "×3", or empty for a single entry.
QString badge(int count);
// The outcome, and " · <code>" when there is one.
QString outcomeText(const PrivacyAuditLog::Entry& entry);

}  // namespace ConnectionLogPresentation

}  // namespace corvane
