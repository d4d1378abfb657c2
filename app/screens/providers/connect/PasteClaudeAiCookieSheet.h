#pragma once
// "Connect Claude.ai — walkthrough": the user copies the session cookie out
// of a desktop browser's developer tools; the sheet picks it up from the
// clipboard, takes the organisation id, stores both, refreshes and closes.
// Window-modal; Escape cancels, Return saves.

#include <QDialog>

#include <memory>

#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/PasteClaudeAiCookie.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class PasteClaudeAiCookieSheet : public QDialog {
    Q_OBJECT

public:
    explicit PasteClaudeAiCookieSheet(const ConnectSheetServices& services, QWidget* parent = nullptr);
    ~PasteClaudeAiCookieSheet() override;

    PasteClaudeAiCookieModel& model() { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* stepCard(int number, const QString& title, QWidget* content);
    void render();

    std::shared_ptr<platform::ClipboardSource> clipboard_;
    ClaudeWebSettings web_;
    std::unique_ptr<PasteClaudeAiCookieModel> model_;
    std::unique_ptr<platform::ClipboardWatcher> watcher_;

    QWidget* banner_ = nullptr;
    QLabel* bannerSymbol_ = nullptr;
    QLabel* bannerText_ = nullptr;
    QLineEdit* cookieField_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLineEdit* orgField_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace corvane
