/*
 * Shows a summary of local usage that is read once, when the card first gets a show event. The
 * show event leads to loadIfNeeded(), which runs the loader off the GUI thread; the result comes
 * back through setUsage(), which stores it, has render() rebuild the surface and then emits
 * loaded(). render() asks local_usage_card::present() for ready-made texts and hides the surface
 * when there are none. The constructor that takes a Loader lets a caller put another source in
 * place of fetchClaudeCodeLocalUsage().
 */
#include "app/screens/providers/ClaudeCodeLocalCard.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/screens/providers/ProviderRowWidget.h"
#include "platform/qt/kit/symbols.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/connect/LocalUsageCard.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {
QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}
// Needs a font sized in points: for one sized in pixels pointSizeF() is -1, and there is nothing
// to scale. A 10 pt font with factor 0.75 gives 7.5 pt.
QFont scaled(QFont f, double factor) {
    f.setPointSizeF(f.pointSizeF() * factor);
    return f;
}
}  // namespace

ClaudeCodeLocalCard::ClaudeCodeLocalCard(QWidget* parent)
    : ClaudeCodeLocalCard([](std::uint32_t days) { return fetchClaudeCodeLocalUsage(days); }, parent) {}

// Only the inner frame is hidden, not the card. The card must itself be shown to receive the show
// event that starts the load, and with zero margins around a hidden frame it still takes no room.
ClaudeCodeLocalCard::ClaudeCodeLocalCard(Loader loader, QWidget* parent) : QWidget(parent), loader_(std::move(loader)) {
    setObjectName(QStringLiteral("claudeCodeLocalCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    surface_ = new QFrame(this);
    surface_->setObjectName(QStringLiteral("claudeCodeLocalSurface"));
    surface_->hide();
    outer->addWidget(surface_);
}

void ClaudeCodeLocalCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadIfNeeded();
}

// The flag goes up before the work starts, so a card hidden and shown again during a slow read
// doesn't start a second one. It isn't lowered anywhere here, so one card reads once in its life.
// The loader is copied into the task, which therefore never touches the card's members from the
// worker thread.
void ClaudeCodeLocalCard::loadIfNeeded() {
    if (didLoad_ || !loader_) return;
    didLoad_ = true;
    QPointer<ClaudeCodeLocalCard> self(this);
    // The load outlives the card if it must; its result is then dropped.
    runOffGuiThread(
        "local session logs read", this, [load = loader_] { return load(local_usage_card::days); },
        [self](ClaudeCodeLocalUsage usage) { self->setUsage(std::move(usage)); });
}

// loaded() comes last, so its listeners find both usage() and the surface already up to date.
void ClaudeCodeLocalCard::setUsage(ClaudeCodeLocalUsage usage) {
    usage_ = std::move(usage);
    render();
    emit loaded();
}

// Rebuilds from nothing. The old layout has to be deleted first, since a widget that still has a
// layout won't take a new one; its nested layouts go with it. The labels belong to the surface
// rather than to the layout, so they are removed separately. With nothing to present, the surface
// is left empty and hidden.
void ClaudeCodeLocalCard::render() {
    delete surface_->layout();
    for (QWidget* w : surface_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->deleteLater();
    const auto card = local_usage_card::present(usage_);
    surface_->setVisible(card.has_value());
    if (!card) return;

    // QColor lightness runs from 0 to 255, so 128 splits it in the middle. The palette is read
    // here only, so colours stay as they were at the last render.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor accent = namedColor(CorvaneNamedColor::accent, dark);
    const QColor secondary = rowColor(RowColor::secondary, this);
    const QColor line = rowColor(RowColor::primary, this, 0.08);
    // The selector must match the object name set in the constructor. Without it the border and
    // background would also reach the labels inside the frame.
    surface_->setStyleSheet(QStringLiteral("#claudeCodeLocalSurface { background: %1; border: 1px solid %2; "
                                           "border-radius: 15px; }")
                                .arg(kit::styleSheetColor(palette().color(QPalette::Base)), kit::styleSheetColor(line)));
    auto* v = new QVBoxLayout(surface_);
    v->setContentsMargins(13, 13, 13, 13);
    v->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* symbol = new QLabel(surface_);
    symbol->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("terminal.fill"), accent).pixmap(16, 16));
    header->addWidget(symbol);
    auto* title = plain(tr("Claude Code"), surface_);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    header->addWidget(title);
    header->addStretch(1);
    auto* where = plain(tr("this computer · no cookie"), surface_);
    where->setFont(scaled(where->font(), 0.75));
    where->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(secondary)));
    header->addWidget(where);
    v->addLayout(header);

    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    auto* total = plain(card->total, surface_);
    total->setObjectName(QStringLiteral("localTotal"));
    // The desktop fonts here draw digits at one width already, so the
    // columns line up without a font feature Qt 6.4 cannot set.
    QFont big = total->font();
    big.setPointSizeF(27);  // 36 px
    big.setBold(true);
    total->setFont(big);
    total->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(accent)));
    totals->addWidget(total);
    auto* subtitle = plain(card->subtitle, surface_);
    subtitle->setObjectName(QStringLiteral("localSubtitle"));
    subtitle->setFont(scaled(subtitle->font(), 0.85));
    subtitle->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(secondary)));
    totals->addWidget(subtitle);
    v->addLayout(totals);

    auto* divider = new QFrame(surface_);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.25)"));
    v->addWidget(divider);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    // A row without a price keeps the price column's room, so the token
    // counts stay in one column.
    const bool anyCost = std::any_of(card->rows.begin(), card->rows.end(), [](const auto& r) { return r.cost.has_value(); });
    for (const auto& r : card->rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* model = plain(r.model, surface_);
        model->setObjectName(QStringLiteral("localModel"));
        row->addWidget(model);
        row->addStretch(1);
        auto* tokens = plain(r.tokens, surface_);
        tokens->setStyleSheet(QStringLiteral("color: %1").arg(kit::styleSheetColor(secondary)));
        row->addWidget(tokens);
        // With one priced row and one unpriced, anyCost is true and the unpriced row gets an empty
        // label at least 68 px wide. With no prices at all the column is left out and the token
        // counts sit at the right edge.
        if (r.cost || anyCost) {
            auto* cost = plain(r.cost.value_or(QString()), surface_);
            cost->setMinimumWidth(68);
            cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(cost);
        }
        rows->addLayout(row);
    }
    v->addLayout(rows);
}

}  // namespace corvane

#include "moc_ClaudeCodeLocalCard.cpp"
