#pragma once
// Dark or light: the desktop portal's colour-scheme setting when it states a
// preference, else the application palette's lightness. Emits `changed` when
// the answer flips, whichever source moved.

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPalette>

namespace corvane::platform {

class Appearance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char* colorSchemeKey = "color-scheme";

    // Asks the portal once (a short blocking call) and then follows its
    // change signal and the application palette.
    explicit Appearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool isDark() const { return dark_; }
    // The portal's stated preference: none without a portal or a preference.
    std::optional<bool> portalPrefersDark() const;

signals:
    void changed(bool dark);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void readPortal();
    void reevaluate();
    bool evaluate() const;

    QDBusConnection bus_;
    std::optional<uint> scheme_;  // 0 no preference, 1 prefer dark, 2 prefer light
    bool dark_ = false;
};

// The palette counts as dark when its window colour is.
bool isDarkPalette(const QPalette& palette);

}  // namespace corvane::platform
