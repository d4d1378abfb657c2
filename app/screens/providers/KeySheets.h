#pragma once
// The key sheets of API providers: the guided capture (key page, clipboard
// detection, manual paste) and the API key sheet (paste, save or remove).
// Window-modal; Escape cancels, Return confirms.

#include <QByteArray>
#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "app/screens/providers/connect/ConnectSheetServices.h"
#include "shared/connect/ConnectApiKeyGuided.h"
#include "shared/connect/PasteKey.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

namespace webview {
class BrowserView;
}

// The key sheets' services as the program builds them from the common ones.
KeySheetServices standardKeySheetServices(const ConnectSheetServices& common);
// Their wording of a refused key test: the refresh's, as the rows say it.
KeySheetServices::FailureText keySheetFailureText();

// What the guided sheet draws besides its model. The embedded browser is
// asked for only when the sheet shows it, so the web engine stays unloaded
// for everyone who uses their own browser.
struct GuidedSheetViews {
    // The how-to panel for the slug without "-api"; empty: no panel.
    std::function<QWidget*(const QString& slug, QWidget* parent)> makeHowToPanel;
    std::function<webview::Module*()> webView;
    QString webProfilePath;
    std::shared_ptr<ConnectionAuditRecorder> audit;
    QString feedbackAddress;
    std::function<void(const QUrl&)> openUrl;  // the feedback bar's mail link; empty: the desktop's
};
GuidedSheetViews standardGuidedSheetViews(const ConnectSheetServices& common);

class ConnectApiKeyGuidedSheet : public QDialog {
    Q_OBJECT

public:
    // The program's sheet, from the connection sheets' common services.
    ConnectApiKeyGuidedSheet(std::string providerSlug, const ConnectSheetServices& common, QWidget* parent = nullptr);
    ConnectApiKeyGuidedSheet(std::string providerSlug, KeySheetServices services,
                             std::shared_ptr<platform::ClipboardSource> clipboard, platform::UserDefaults defaults,
                             QWidget* parent = nullptr, GuidedSheetViews views = {});
    ~ConnectApiKeyGuidedSheet() override;
    ConnectApiKeyGuidedModel& model() { return *model_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* browserSwitch() const;
    // The embedded browser while the sheet shows it.
    webview::BrowserView* browserView() const { return view_.get(); }
    QWidget* howToPanel() const { return howTo_; }
    QWidget* feedbackBar() const { return feedback_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBrowserArea(QVBoxLayout* root);
    void buildKeyPanel(QVBoxLayout* root);
    void render();
    void updateBrowser();
    // The height that shows the whole body at the current width.
    int contentHeight() const;
    void growToContent();

    std::shared_ptr<platform::ClipboardSource> clipboard_;
    std::unique_ptr<ConnectApiKeyGuidedModel> model_;
    GuidedSheetViews views_;
    std::unique_ptr<platform::ClipboardWatcher> watcher_;
    std::unique_ptr<webview::BrowserView> view_;
    std::optional<bool> shownEmbedded_;
    QScrollArea* scroll_ = nullptr;
    bool growQueued_ = false;
    QWidget* howTo_ = nullptr;
    QWidget* feedback_ = nullptr;
    QLabel* intro_ = nullptr;
    QWidget* embeddedArea_ = nullptr;
    QWidget* webHolder_ = nullptr;
    QLabel* webMissing_ = nullptr;
    QPushButton* useExternal_ = nullptr;
    QWidget* externalArea_ = nullptr;
    QPushButton* useEmbedded_ = nullptr;
    QWidget* opened_ = nullptr;
    QWidget* tail_ = nullptr;
    QLineEdit* manual_ = nullptr;
    QPushButton* savePasted_ = nullptr;
    QLabel* clipboardIcon_ = nullptr;
    QLabel* clipboardLine_ = nullptr;
    QLabel* vendorLine_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* ending_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* warning_ = nullptr;
};

class PasteKeySheet : public QDialog {
    Q_OBJECT

public:
    PasteKeySheet(Provider provider, KeySheetServices services, QWidget* parent = nullptr);
    ~PasteKeySheet() override;
    PasteKeyModel& model() { return *model_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* removeButton() const { return remove_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    std::unique_ptr<PasteKeyModel> model_;
    QLabel* stored_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* saved_ = nullptr;
    QLabel* warning_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace corvane
