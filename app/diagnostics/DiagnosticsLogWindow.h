#pragma once
// The window in which the user reads, exports and clears the diagnostics
// log. Every entry the store holds is listed, newest first; the texts are
// English or Polish as isPolishLanguage() says when the window is built.
// While it is shown, every change of the log writes a fresh export file,
// which "Export…" copies where the user picks and "Open folder" shows.

#include "shared/diagnostics/DiagnosticsLogStore.h"

#include <QDialog>

#include <filesystem>
#include <optional>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTimer;
class QWidget;

namespace corvane {

class DiagnosticsLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit DiagnosticsLogWindow(DiagnosticsLogStore& store, QWidget* parent = nullptr);

    // The export file written last; none before the window is shown or after
    // an export failed.
    const std::optional<std::filesystem::path>& exportFile() const { return exportFile_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void scheduleRender();
    void refreshExport();
    void confirmClear();
    void exportToChosenFile();
    void openExportFolder();

    DiagnosticsLogStore& store_;
    QWidget* warning_ = nullptr;
    QLabel* warningText_ = nullptr;
    QTextBrowser* list_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* clear_ = nullptr;
    QTimer* coalesce_ = nullptr;
    std::optional<std::filesystem::path> exportFile_;
};

}  // namespace corvane
