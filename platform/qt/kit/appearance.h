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
    // The portal's stated preference moved (before `changed`, if it flips).
    void portalPreferenceChanged();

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

// A complete palette of the given kind.
QPalette standardPalette(bool dark);

// Keeps the application palette as dark or light as the desktop's stated
// preference says: a standard palette of that kind while the palette the
// program had is of the other kind, that palette again once they agree or no
// preference is stated. Widgets hear of it as of any palette change.
class AppearancePalette : public QObject {
    Q_OBJECT
public:
    explicit AppearancePalette(Appearance& appearance, QObject* parent = nullptr);

    // The standard palette is in place of the program's own.
    bool replaced() const { return replaced_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void setApplicationPalette(const QPalette& palette);

    Appearance& appearance_;
    QPalette own_;  // the palette before the replacement
    bool replaced_ = false;
    bool applying_ = false;
};

}  // namespace corvane::platform
