/*
 * Builds the first-run sheet from data: onboarding::page turns the facts into blocks, and
 * buildPage turns the blocks into widgets, with one scroll area per step. goTo moves between steps
 * and keeps the step line and buttons in agreement with step_. The user's ways out call
 * markCompleted_ before the base class ends the dialog, because ending it runs the caller's
 * dismissed callback. A tray change goes through setTrayHost into facts_ and on to showPages,
 * which compares new pages with shown_. OnboardingDialogSheet::show creates, wires and opens a
 * dialog for each request.
 */
#include "app/onboarding/OnboardingDialog.h"

#include "app/TrayPresence.h"
#include "app/onboarding/BetaFeedbackBar.h"
#include "app/screens/settings/PhoneCompanionCard.h"
#include "app/services/StandardServices.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/settings/DataInventory.h"
#include "shared/settings/DiagnosticsSettings.h"
#include "shared/shell/CrashReporting.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

using onboarding::Block;
using onboarding::BlockKind;
using onboarding::TextStyle;

// The sheet's own texts share the pages' context.
QString sheetText(const char* text) { return QCoreApplication::translate("OnboardingSheet", text); }

// Bold and italic are set outright, so a bold base font turns regular unless the flag is passed.
// The factor multiplies the point size: 10 pt with 0.85 gives 8.5 pt.
QFont scaled(QFont font, double factor, bool bold = false, bool italic = false) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

double factorOf(TextStyle style) {
    switch (style) {
    case TextStyle::callout: return 0.95;
    case TextStyle::caption: return 0.85;
    case TextStyle::body: break;
    }
    return 1.0;
}

// Verbatim text: no rich-text guessing, so asterisks and backquotes show as typed.
QLabel* textLabel(const QString& text, QWidget* parent, const QFont& font, bool secondary) {
    auto* label = new QLabel(parent);
    if (text.contains(QLatin1String("**"))) {
        // "**word**" marks bold, as the page texts are written; the rest stays plain.
        const QStringList parts = text.split(QStringLiteral("**"));
        QString html;
        // Splitting at the marks puts the text between a pair at odd indexes. "a **b** c" gives "a
        // ", "b", " c": index 1 is odd and has a part after it, so it turns bold. An unclosed "a
        // **b" gives "a ", "b": index 1 is the last part, so the asterisks are put back.
        for (int i = 0; i < parts.size(); ++i) {
            // Escaped before the tags go in, so that a "<" or "&" in the page text shows as a
            // character and is not read as markup.
            const QString part = parts[i].toHtmlEscaped();
            html += (i % 2 == 1 && i + 1 < parts.size()) ? QStringLiteral("<b>%1</b>").arg(part)
                                                          : (i % 2 == 1 ? QStringLiteral("**") + part : part);
        }
        label->setTextFormat(Qt::RichText);
        label->setText(html);
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kit::color(KitColor::secondary, p));
        label->setPalette(p);
    }
    return label;
}

// A rounded box behind its content: the card fill with a hairline, or the
// accent at 12 % without one.
class Box : public QFrame {
public:
    Box(bool accentTint, QWidget* parent) : QFrame(parent), accentTint_(accentTint) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Inset by half a pixel so that the 1-pixel outline runs along pixel centres and stays
        // inside the widget. A box 100 wide gets a path from 0.5 to 99.5, and its side lines cover
        // 0 to 1 and 99 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (accentTint_) {
            QColor tint = kit::color(KitColor::accent, palette());
            tint.setAlphaF(0.12);
            painter.fillPath(path, tint);
        } else {
            painter.fillPath(path, kit::cardFill(palette()));
            painter.setPen(QPen(kit::hairline(palette()), 1));
            painter.drawPath(path);
        }
    }

private:
    bool accentTint_;
};

// Wraps a finished widget in a Box. The content may have been made under another parent; setParent
// moves it, so from here on the box owns it.
QWidget* boxed(QWidget* content, bool accentTint, int padding, QWidget* parent) {
    auto* box = new Box(accentTint, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(padding, padding, padding, padding);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* bulletRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* dot = new QLabel(QStringLiteral("●"), row);
    dot->setFont(scaled(dot->font(), 0.45));
    QPalette p = dot->palette();
    p.setColor(QPalette::WindowText, kit::color(KitColor::accent, p));
    dot->setPalette(p);
    // Lowers the small dot towards the middle of the first text line; the top alignment below
    // keeps it there when the text wraps.
    dot->setContentsMargins(0, 5, 0, 0);
    layout->addWidget(dot, 0, Qt::AlignTop);
    layout->addWidget(textLabel(text, row, row->font(), false), 1);
    return row;
}

// Fallback for optionCard when the platform has no icon for the symbol name. A name without a
// glyph here gets a plain bullet, so the card still has a mark.
QString symbolGlyph(const QString& symbol) {
    if (symbol == QLatin1String("calendar.badge.clock")) return QStringLiteral("◷");
    if (symbol == QLatin1String("number")) return QStringLiteral("#");
    return QStringLiteral("•");
}

QWidget* optionCard(const onboarding::OptionCard& card, QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QIcon icon = platform::Symbols::icon(card.symbol);
    auto* symbol = new QLabel(content);
    if (!icon.isNull()) {
        symbol->setPixmap(icon.pixmap(22, 22));
    } else {
        symbol->setText(symbolGlyph(card.symbol));
        symbol->setFont(scaled(symbol->font(), 1.4, true));
        QPalette p = symbol->palette();
        p.setColor(QPalette::WindowText, kit::color(KitColor::accent, p));
        symbol->setPalette(p);
    }
    column->addWidget(symbol);
    column->addWidget(textLabel(card.title, content, scaled(content->font(), 1.0, true), false));
    column->addWidget(textLabel(card.body, content, scaled(content->font(), 0.95), false));
    column->addWidget(textLabel(card.examples, content, scaled(content->font(), 0.85), true));
    column->addStretch();
    return boxed(content, false, 12, parent);
}

// Each block adds one row to the column, in block order. The switch has no default branch, so a
// new BlockKind needs a case here or its blocks add nothing to the page.
QWidget* buildPage(const onboarding::Page& page, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(page.spacing);
    for (const Block& block : page.blocks) {
        switch (block.kind) {
        case BlockKind::title:
            column->addWidget(textLabel(block.text, widget, scaled(widget->font(), 1.3, true), false));
            break;
        case BlockKind::paragraph:
            column->addWidget(textLabel(block.text, widget, scaled(widget->font(), factorOf(block.style)), block.secondary));
            break;
        case BlockKind::sectionLabel: {
            auto* label = textLabel(block.text, widget, scaled(widget->font(), 0.85, true), true);
            label->setContentsMargins(0, 4, 0, 0);
            column->addWidget(label);
            break;
        }
        case BlockKind::bullet: column->addWidget(bulletRow(block.text, widget)); break;
        case BlockKind::note:
            column->addWidget(boxed(textLabel(block.text, widget, scaled(widget->font(), 0.85), true), false, 10, widget));
            break;
        case BlockKind::quote:
            column->addWidget(
                boxed(textLabel(block.text, widget, scaled(widget->font(), 0.95, false, true), false), true, 10, widget));
            break;
        case BlockKind::cards: {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            // Equal stretch shares the width evenly where the minimum widths allow: two cards in a
            // row 400 wide get 194 each beside the 12-pixel gap. The top alignment leaves each
            // card its own height.
            for (const auto& card : block.cards) row->addWidget(optionCard(card, widget), 1, Qt::AlignTop);
            column->addLayout(row);
            break;
        }
        case BlockKind::phoneCard: column->addWidget(new PhoneCompanionCard(widget)); break;
        }
    }
    column->addStretch();
    return widget;
}

class Bar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::cardFill(palette())); }
};

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, kit::hairline(p));
    line->setPalette(p);
    return line;
}

}  // namespace

// Builds the sheet from top to bottom, then fills it. Order matters at two points: shown_ gets its
// size before showPages writes to it by index, and goTo(0) comes last because it sets the stack,
// the step line, Back and the forward button, which must exist by then.
OnboardingDialog::OnboardingDialog(onboarding::PageFacts facts, std::function<void()> markCompleted, QWidget* parent)
    : QDialog(parent), facts_(std::move(facts)), markCompleted_(std::move(markCompleted)) {
    setWindowTitle(sheetText("Welcome to Corvane"));
    setFixedSize(620, 540);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new Bar(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(10);
    auto* sparkles = new QLabel(QStringLiteral("✦"), header);
    sparkles->setFont(scaled(sparkles->font(), 1.6, true));
    QPalette accent = sparkles->palette();
    accent.setColor(QPalette::WindowText, kit::color(KitColor::accent, accent));
    sparkles->setPalette(accent);
    headerRow->addWidget(sparkles);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* heading = textLabel(sheetText("Welcome to Corvane"), header, scaled(header->font(), 1.2, true), false);
    heading->setWordWrap(false);
    titles->addWidget(heading);
    stepLine_ = textLabel(onboarding::stepLine(0), header, scaled(header->font(), 0.85), true);
    titles->addWidget(stepLine_);
    headerRow->addLayout(titles);
    headerRow->addStretch();
    skip_ = new QPushButton(sheetText("Skip"), header);
    skip_->setFlat(true);
    // Push buttons in a dialog are auto-default and take over Return when focused. With this off
    // on Skip and Back, Return stays with the forward button.
    skip_->setAutoDefault(false);
    skip_->setAccessibleName(sheetText("Skip"));
    headerRow->addWidget(skip_);
    root->addWidget(header);
    root->addWidget(divider(this));

    pages_ = new QStackedWidget(this);
    // A page taller than the sheet (larger fonts, longer translations) scrolls
    // rather than squeezing its rows into each other.
    for (int step = 0; step < onboarding::kPageCount; ++step) {
        auto* scroll = new QScrollArea(pages_);
        // No stop of its own: Tab goes to the controls in it, which scroll into view.
        kit::passTabThrough(scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pages_->addWidget(scroll);
    }
    shown_.resize(onboarding::kPageCount);
    showPages();
    root->addWidget(pages_, 1);
    root->addWidget(divider(this));

    auto* footer = new Bar(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    back_ = new QPushButton(sheetText("Back"), footer);
    back_->setAutoDefault(false);
    back_->setAccessibleName(sheetText("Back"));
    forward_ = new QPushButton(footer);
    forward_->setDefault(true);
    QPalette tinted = forward_->palette();
    tinted.setColor(QPalette::Button, kit::color(KitColor::accent, tinted));
    tinted.setColor(QPalette::ButtonText, Qt::white);
    forward_->setPalette(tinted);
    footerRow->addWidget(back_);
    footerRow->addStretch();
    footerRow->addWidget(forward_);
    root->addWidget(footer);

    connect(back_, &QPushButton::clicked, this, [this] { goTo(onboarding::stepBack(step_)); });
    // The step is read at click time, so one connection serves the whole sheet: it moves on until
    // the last step and finishes there.
    connect(forward_, &QPushButton::clicked, this, [this] {
        if (onboarding::isLastStep(step_))
            finish();
        else
            goTo(onboarding::stepNext(step_));
    });
    connect(skip_, &QPushButton::clicked, this, &OnboardingDialog::finish);
    // Lets eventFilter see the application's quit. Qt drops the filter when the dialog is
    // destroyed, so no matching removal is needed.
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    goTo(0);
}

// Draws again only the pages whose blocks changed, in place, so each keeps
// its focus and where it was scrolled to.
void OnboardingDialog::showPages() {
    for (int step = 0; step < onboarding::kPageCount; ++step) {
        auto page = onboarding::page(step, facts_);
        auto* scroll = static_cast<QScrollArea*>(pages_->widget(step));
        // An empty scroll area means the first pass, when shown_ still holds default pages;
        // without that test, a page equal to a default one would stay unbuilt.
        if (scroll->widget() && page == shown_[step]) continue;
        in_place::show(scroll, buildPage(page, nullptr));
        shown_[step] = std::move(page);
    }
}

void OnboardingDialog::setTrayHost(bool present) {
    if (facts_.trayHost == present) return;
    facts_.trayHost = present;
    showPages();
}

// Does not check the range: callers pass 0 or a result of stepBack or stepNext. The accessible
// name is set with the text because the button's wording changes between steps.
void OnboardingDialog::goTo(int step) {
    step_ = step;
    pages_->setCurrentIndex(step);
    stepLine_->setText(onboarding::stepLine(step));
    back_->setEnabled(step > 0);
    const QString title = onboarding::forwardTitle(step);
    forward_->setText(title);
    forward_->setAccessibleName(title);
    forward_->setDefault(true);
}

// Shared by Skip and the last step's button. accept emits finished, which runs the caller's
// dismissed callback, so completion is recorded first and the callback already finds it stored.
void OnboardingDialog::finish() {
    if (markCompleted_) markCompleted_();
    accept();
}

void OnboardingDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Cancel with reject, which also emits finished; hence the same order as in
    // finish. Other keys go straight to the base class, where Return clicks the default button.
    if (event->matches(QKeySequence::Cancel) && markCompleted_) markCompleted_();
    QDialog::keyPressEvent(event);
}

void OnboardingDialog::closeEvent(QCloseEvent* event) {
    // The base class turns the close into a reject. eventFilter sets quitting_ before a quit
    // closes the windows, so completion is not recorded then. The isVisible test keeps the close
    // of a hidden dialog from counting as the user's.
    if (!quitting_ && isVisible() && markCompleted_) markCompleted_();
    QDialog::closeEvent(event);
}

bool OnboardingDialog::eventFilter(QObject* watched, QEvent* event) {
    // The application hears of the quit before it closes its windows.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) quitting_ = true;
    return QDialog::eventFilter(watched, event);
}

void markOnboardingCompleted() {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.setBool(QString::fromLatin1(kOnboardingCompletedKey), true);
    defaults.sync();
}

bool OnboardingDialogSheet::show(QWidget* window, std::function<void()> dismissed) {
    // A child of the window that also deletes itself on close, so the local pointer needs no
    // owner. An empty facts_ gives default facts.
    auto* dialog = new OnboardingDialog(facts_ ? facts_() : onboarding::PageFacts{}, &markOnboardingCompleted, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (tray_) QObject::connect(tray_, &TrayPresence::changed, dialog, &OnboardingDialog::setTrayHost);
    // finished comes for accept and reject alike, so dismissed runs whatever the result code. It
    // is moved into the connection because open returns at once and the callback must outlive this
    // call.
    QObject::connect(dialog, &QDialog::finished, dialog, [dismissed = std::move(dismissed)](int) {
        if (dismissed) dismissed();
    });
    dialog->open();
    return true;
}

// trayHost is not filled in here; a caller that knows the tray sets it on the result.
onboarding::PageFacts standardOnboardingFacts() {
    onboarding::PageFacts facts;
    // The folders the JSON stores live in on this desktop: the program's own
    // (provider state) and the one it shares with the widgets (snapshot,
    // history), as the storage code resolves them.
    const CorvaneStorageContext& storage = CorvaneStorageContext::current();
    facts.dataFolder = QString::fromStdString(storage.providerStateURL().parent_path().string());
    // With a shared folder the text names both paths. They go into one arg call, so a "%2" that
    // happens to stand in the first path is not replaced in turn.
    if (const auto shared = storage.appGroupContainerURL(std::string(CorvaneStorageContext::sharedGroupIdentifier)))
        facts.dataFolder = QCoreApplication::translate("OnboardingSheet", "%1 and %2")
                               .arg(facts.dataFolder, QString::fromStdString(shared->string()));
    facts.exampleHosts = {QStringLiteral("api.anthropic.com"), QStringLiteral("api.openai.com")};
    // Named only when crash reporting would start: the host of its endpoint.
    if (const auto crash = CrashReportingSetup::configurationFromEnvironment()) {
        // An endpoint with a host is named by that host alone, without its path. When no host can
        // be read from it, the address is shown as it stands.
        const QString host = settings::hostOf(crash->endpointAddress);
        facts.crashReportService = host.isEmpty() ? QString::fromStdString(crash->endpointAddress) : host;
    }
    facts.feedbackAddress = DiagnosticsSettings::feedbackAddress();
    return facts;
}

}  // namespace corvane

#include "moc_OnboardingDialog.cpp"
