#pragma once
// One provider row of the providers screen as pure functions: the status
// line and error texts, the plan value and badges, pills and their colour
// roles, the context menu, the first arrangement that fits, and the render
// signature that decides when a row is rebuilt. English only.

#include <QLocale>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/model/Provider.h"
#include "shared/model/ProviderFailure.h"

namespace corvane {

// signInExpired: the credential is stored but the service refused it, as the
// row's own text says; the pill asks to reconnect in the attention colour.
// keyringRetry: the keyring would not give the provider's keys; the pill
// reads them again (a new key would not be kept either).
enum class ProviderConnectionState { connect, reconnect, connected, signInExpired, keyringRetry };

// Colour roles the drawing maps onto the palette.
enum class RowColor { accent, green, orange, primary, secondary };

struct PillStyle {
    QString text;
    RowColor background = RowColor::primary;
    double backgroundOpacity = 0.12;
    RowColor foreground = RowColor::secondary;
    int paddingH = 5;
    int paddingV = 1;
    bool bold = false;  // bold, else semibold
    bool operator==(const PillStyle&) const = default;
};

// Which actions the row is given.
struct RowControls {
    bool tap = false, edit = false, connect = false, toggle = false, remove = false;
    bool operator==(const RowControls&) const = default;
};

struct RowInputs {
    Provider provider;
    bool hasStoredKey = false;
    // The keyring could not be read for this row: its sentence is the
    // status line, and no key is said to be missing.
    std::optional<ProviderFailure> keyringProblem;
    ProviderConnectionState connectionState = ProviderConnectionState::connect;
    bool hideMoney = false;
    RowControls controls;
    bool compactDensity = false;
};

namespace provider_row {

struct SetPrice {
    bool isActionable;
    bool operator==(const SetPrice&) const = default;
};
struct SubscriptionPrice {
    QString formattedAmount;
    bool isEstimate;
    bool estimateIsActionable;
    bool operator==(const SubscriptionPrice&) const = default;
};
struct VaultKey {
    bool hasStoredKey;
    bool keyringUnreadable = false;
    bool operator==(const VaultKey&) const = default;
};
struct NoPrice {
    bool operator==(const NoPrice&) const = default;
};
using PlanValue = std::variant<SetPrice, SubscriptionPrice, VaultKey, NoPrice>;

struct RenderSignature {
    QUuid providerID;
    ProviderKind kind;
    QString displayName;
    bool isEnabled;
    std::optional<QString> normalizedBrandHex;
    bool showsBetaBadge;
    std::optional<QString> betaHelpText;
    QString planBadgeText;
    PlanValue planValue;
    std::optional<QString> liveDetailLine;
    std::int64_t additionalWindowCount = 0;
    std::optional<ProviderConnectionState> connectionState;
    bool compactDensity;
    bool hasTapControl;
    bool hasEditControl;
    bool hasConnectControl;
    bool hasToggleControl;
    bool hasDeleteControl;
    bool operator==(const RenderSignature&) const = default;
};

// Whether the row looks switched off: a catalogue offer waiting for its
// connection does not.
bool looksSwitchedOff(const Provider& provider);

// Status line and error texts.
std::optional<QString> statusLine(const Provider& provider, bool hasStoredKey, Date now = dateNow(),
                                  const QLocale& locale = QLocale());
// The failure wording of a stored error text (ProviderFailure).
QString errorText(const QString& raw);
std::optional<QString> liveWindowLine(const Provider& provider, Date now = dateNow(),
                                      const QLocale& locale = QLocale());
// The figures a provider holds from its last reading, with the time they
// were read: the month's spend of an API account, the busiest window of a
// subscription. None without figures.
std::optional<QString> storedFiguresLine(const Provider& provider, Date now = dateNow(),
                                         const QLocale& locale = QLocale());
// The short time of the "refreshed" suffix.
QString shortTime(Date at, const QLocale& locale);

// Signature parts.
std::optional<QString> normalizeBrandHex(const std::optional<std::string>& hex);
std::optional<QString> subscriptionPriceText(const RowInputs& row);
PlanValue planValue(const RowInputs& row);
QString planBadgeText(const Provider& provider);
std::optional<QString> betaHelpText(const Provider& provider);
RenderSignature renderSignature(const RowInputs& row);

// Presentation.
QString connectionText(ProviderConnectionState state);
// The connection button's name with the provider it acts on ("Connect Claude").
QString connectionActionName(ProviderConnectionState state, const QString& provider);
QString connectionSymbol(ProviderConnectionState state);
// A switched-off provider's pill is drawn muted: its sign-in still holds,
// but nothing of it is read, and green would say it is live.
PillStyle connectionPill(ProviderConnectionState state, bool switchedOff = false);
PillStyle betaPill();
PillStyle disabledPill();
PillStyle planBadge(const Provider& provider);
PillStyle setPricePill();
PillStyle estimatePill();
// The BETA tooltip of a beta provider's reason (absent reason: the general text).
QString betaTooltip(const std::optional<ProviderBetaReason>& reason);
// The brand mark: its colour (absent: the kind's fallback role), fill and whole opacity.
struct BrandMark {
    std::optional<QString> hex;
    RowColor fallback;
    double fillOpacity;
    double opacity;
    int size;
};
BrandMark brandMark(const RowInputs& row);
QString kindSymbol(ProviderKind kind);

// The context menu, in order; an empty title is the divider.
struct MenuEntry {
    QString title;
    enum class Action { toggle, edit, connect, divider, remove } action;
    bool destructive = false;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> contextMenu(const RowInputs& row);

// The first arrangement that fits: one line when its parts and spacings fit
// `available`, else stacked.
enum class Arrangement { oneLine, stacked };
Arrangement firstFitting(const std::vector<int>& partWidths, int spacing, int available);

}  // namespace provider_row

}  // namespace corvane
