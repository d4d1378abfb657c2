#pragma once
// What the diagnostics log window shows: its texts in English or Polish
// (chosen through isPolishLanguage() each time they are built), the rows of
// the log with their level badges, the persistence warning and which
// buttons work. Pure values; the window draws them.

#include "shared/diagnostics/DiagnosticsLogStore.h"

#include <QString>

#include <optional>
#include <vector>

class QLocale;

namespace corvane {

enum class DiagnosticsLevelColour { secondary, blue, orange, red };

struct DiagnosticsLogRow {
    QString id;
    QString time;   // no date: the locale's short time
    QString badge;  // "DEBUG", "INFO", "NOTICE", "ERROR", "FAULT"
    DiagnosticsLevelColour colour = DiagnosticsLevelColour::secondary;
    QString category;
    QString message;
};

struct DiagnosticsLogWindowPresentation {
    QString title;
    std::optional<QString> persistWarning;  // while the last write failed
    std::vector<DiagnosticsLogRow> rows;    // newest first
    std::optional<QString> emptyText;       // when there are no rows
    bool exportEnabled = false;
    bool clearEnabled = false;
};

namespace DiagnosticsLogPresentation {

DiagnosticsLogWindowPresentation make(const std::vector<DiagnosticsLogEntry>& entries, bool persistFailed,
                                      const QLocale& locale);
QString badgeText(AppLogLevel level);
DiagnosticsLevelColour levelColour(AppLogLevel level);

QString title();
QString doneButton();
QString exportButton();
QString openFolderButton();
QString clearButton();
QString clearConfirmationTitle();
QString cancelButton();
QString persistWarning();
QString emptyText();
QString exportDialogTitle();
QString exportFailed();

}  // namespace DiagnosticsLogPresentation

}  // namespace corvane
