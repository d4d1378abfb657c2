/*
 * Turns log entries and a write-failed flag into plain display values, keeping no state of its
 * own. make() walks the entries once in the order it gets them and builds each row through
 * badgeText() and levelColour(), so sorting and limiting are left to the caller. The label
 * functions each hand out one text through a shared helper that picks the language at the call.
 */
#include "shared/diagnostics/DiagnosticsLogPresentation.h"

#include "shared/model/Localization.h"

#include <QDateTime>
#include <QLocale>

namespace corvane::DiagnosticsLogPresentation {

namespace {
// Both literals are read as UTF-8, which the Polish letters need: read as Latin-1, the two bytes
// of "ś" would show as two characters.
QString text(const char* english, const char* polish) {
    return QString::fromUtf8(isPolishLanguage() ? polish : english);
}
}  // namespace

QString title() { return text("Diagnostics log", "Dziennik diagnostyczny"); }
QString doneButton() { return text("Done", "Gotowe"); }
// Sharing here is a file of the export written where the user picks.
QString exportButton() { return text("Export…", "Eksportuj…"); }
QString openFolderButton() { return text("Open folder", "Otwórz folder"); }
QString clearButton() { return text("Clear", "Wyczyść"); }
QString clearConfirmationTitle() { return text("Clear diagnostics log?", "Wyczyścić dziennik diagnostyczny?"); }
QString cancelButton() { return text("Cancel", "Anuluj"); }
QString persistWarning() {
    return text("Saving the log to disk failed. The entries below exist only for this session and will be lost when "
                "the app closes.",
                "Zapis dziennika na dysk nie powiódł się. Wpisy widoczne poniżej istnieją tylko w tej sesji i znikną "
                "po zamknięciu aplikacji.");
}
QString emptyText() { return text("No app logs recorded yet.", "Brak zapisanych logów."); }
QString exportDialogTitle() { return text("Export diagnostics log", "Eksportuj dziennik diagnostyczny"); }
QString exportFailed() {
    return text("The diagnostics log could not be exported.", "Nie udało się wyeksportować dziennika diagnostycznego.");
}

// Only the pointer is passed on, so the text is read up to its terminating NUL; the raw level
// names must be NUL-terminated.
QString badgeText(AppLogLevel level) { return QString::fromLatin1(toRawValue(level).data()).toUpper(); }

DiagnosticsLevelColour levelColour(AppLogLevel level) {
    switch (level) {
        case AppLogLevel::debug:
        case AppLogLevel::info: return DiagnosticsLevelColour::secondary;
        case AppLogLevel::notice: return DiagnosticsLevelColour::blue;
        case AppLogLevel::error: return DiagnosticsLevelColour::orange;
        case AppLogLevel::fault: return DiagnosticsLevelColour::red;
    }
    // Reached only by a value outside the enumerators above. With no default label, a compiler
    // that checks switches can report a newly added level.
    return DiagnosticsLevelColour::secondary;
}

DiagnosticsLogWindowPresentation make(const std::vector<DiagnosticsLogEntry>& entries, bool persistFailed,
                                      const QLocale& locale) {
    DiagnosticsLogWindowPresentation p;
    p.title = title();
    if (persistFailed) p.persistWarning = persistWarning();
    p.rows.reserve(entries.size());
    for (const DiagnosticsLogEntry& e : entries) {
        // Whole milliseconds are what Qt takes, so finer digits are cut. The result is in local
        // time: 09:15 UTC becomes 10:15 in a zone one hour ahead.
        const qint64 ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(e.timestamp.time_since_epoch()).count();
        p.rows.push_back(DiagnosticsLogRow{
            QString::fromStdString(e.id),
            locale.toString(QDateTime::fromMSecsSinceEpoch(ms).time(), QLocale::ShortFormat),
            badgeText(e.level),
            levelColour(e.level),
            QString::fromStdString(e.category),
            QString::fromStdString(e.message),
        });
    }
    if (p.rows.empty()) p.emptyText = emptyText();
    // Both buttons depend on the rows and not on persistFailed, so entries that could not be saved
    // can still be exported.
    p.exportEnabled = !p.rows.empty();
    p.clearEnabled = !p.rows.empty();
    return p;
}

}  // namespace corvane::DiagnosticsLogPresentation
