/*
 * Builds the sheet that connects an OpenAI account through the browser and shows how the sign-in
 * stands. ConnectChatGptController holds the state and does the work: buttons and fields call it,
 * it signals changed, and render copies its state into the widgets. The middle of the sheet shows
 * the sign-in steps or, once the controller has a provider whose price needs confirming, the price
 * prompt. A pasted token is the second way in, through a sheet of its own. However the sheet
 * closes, it passes through done, which ends a sign-in in progress.
 */
#include "app/screens/providers/connect/ConnectChatGptSheet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/KeyboardFocus.h"

namespace corvane {

namespace {

// Names the translation context by hand so the free functions here and the class use the same one.
// Translations are looked up under this exact string, so changing it loses them.
QString t(const char* text) { return QCoreApplication::translate("ConnectChatGptSheet", text); }
using Color = ConnectTint::Color;
constexpr auto kKind = UnofficialConnectorKind::chatGptOAuth;

// In a dialog a push button is auto-default and would answer Return when focused. Turning that off
// leaves Return to the page's one default button, sign in or save price.
QPushButton* button(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(parent);
    connect_ui::setTitle(b, title);
    b->setAutoDefault(false);
    return b;
}

// A step card: the symbol in the accent colour beside its title over its detail.
QFrame* stepCard(QWidget* parent, const QString& symbolName, const QString& title, QLabel* detail) {
    // Takes a ready label for the detail so the caller can keep a pointer to it: the price prompt
    // fills its label later, the step cards never touch theirs again.
    auto* card = connect_ui::panel(parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(connect_ui::symbol(symbolName, connect_ui::color({Color::accent}, parent), 20, card), 0,
                   Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->addWidget(connect_ui::bold(new QLabel(title, card)));
    // The card takes ownership here, whatever parent the label was made with, so it is laid out in
    // the card and deleted with it.
    detail->setParent(card);
    text->addWidget(detail);
    row->addLayout(text, 1);
    return card;
}

}  // namespace

// The base class reads services.disclosureDefaults before the member moves the struct away; bases
// are initialised before members. From there on the body has to use services_, as the parameter is
// left moved from.
ConnectChatGptSheet::ConnectChatGptSheet(ConnectSheetServices services, QWidget* parent)
    : ConnectNoticeSheet(kKind, services.disclosureDefaults, 640, 460, parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("connectChatGptSheet"));
    setWindowTitle(t("Connect OpenAI"));

    ConnectChatGptController::Services s;
    // The sign-in object is made for this one sheet. A build without a factory passes a null one
    // and leaves the controller to deal with it.
    s.signIn = services_.makeChatGptSignIn ? services_.makeChatGptSignIn() : nullptr;
    s.credentials = services_.credentials;
    s.refresh = services_.refresh;
    s.store = services_.store;
    s.audit = services_.audit;
    s.identityHost = services_.identityHost;
    s.delayedCall = services_.delayedCall;
    controller_ = std::make_unique<ConnectChatGptController>(std::move(s));

    // The sheet grows when the address row or a long error appears.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    pages()->addWidget(buildContent());

    // Connected after buildContent, because render touches widgets from all parts of the page and
    // would meet null pointers before they are made.
    connect(controller_.get(), &ConnectChatGptController::changed, this, &ConnectChatGptSheet::render);
    // The controller asks to close and does not do so itself. accept leads to done like the other
    // ways out, so the clean-up there runs for this one too.
    connect(controller_.get(), &ConnectChatGptController::dismissRequested, this, &QDialog::accept);
    reloadDisclosure();
}

ConnectChatGptSheet::~ConnectChatGptSheet() = default;

// Stacks the page from top to bottom: title, intro, status band, optional how-to panel, steps or
// price prompt, footer. Only the middle has a stretch factor, so it takes the spare height. Texts
// and visibility that depend on the sign-in are left to render.
QWidget* ConnectChatGptSheet::buildContent() {
    auto* page = new QWidget(pages());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(connect_ui::titleBar(t("Connect OpenAI"), t("Close"), this, page));
    column->addWidget(connect_ui::introBand(
        QStringLiteral("safari"), t("Sign in via browser"),
        t("Corvane opens OpenAI in your browser and waits for the secure callback."), QString(), this, page));
    column->addWidget(connect_ui::divider(page));

    // Status band, with the address to open by hand while a sign-in waits
    // under its line.
    auto& status = statusBand_;
    status.row = new QWidget(page);
    // Maximum keeps the band from growing beyond its size hint; spare height goes to the middle of
    // the sheet instead.
    status.row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* statusColumn = new QVBoxLayout(status.row);
    statusColumn->setContentsMargins(16, 10, 16, 10);
    auto* statusLine = new QHBoxLayout;
    status.icon = new QLabel(status.row);
    status.progress = connect_ui::spinner(status.row);
    status.text = new QLabel(status.row);
    status.text->setWordWrap(true);
    // A label guesses between plain and rich text by default. Fixed to plain, a status or error
    // containing angle brackets is shown letter by letter and not read as markup.
    status.text->setTextFormat(Qt::PlainText);
    statusCancel_ = button(t("Cancel"), status.row);
    statusCancel_->setObjectName(QStringLiteral("statusCancel"));
    statusCancel_->setFlat(true);
    connect_ui::setTextColor(statusCancel_, connect_ui::color({Color::accent}, this));
    // Ends the waiting but leaves the sheet open, so the person can start again or turn to manual
    // recovery; closing the sheet goes through cancelLogin instead.
    connect(statusCancel_, &QPushButton::clicked, this, [this] { controller_->cancelWaiting(); });
    statusLine->addWidget(status.icon, 0, Qt::AlignTop);
    statusLine->addWidget(status.progress, 0, Qt::AlignTop);
    statusLine->addWidget(status.text, 1);
    statusLine->addWidget(statusCancel_);
    statusColumn->addLayout(statusLine);
    addressRow_ = new QWidget(status.row);
    auto* addressLine = new QHBoxLayout(addressRow_);
    addressLine->setContentsMargins(24, 4, 0, 0);
    addressLine->addWidget(connect_ui::text(t("Browser did not open? Open this address yourself:"), addressRow_, true, true));
    addressField_ = new QLineEdit(addressRow_);
    addressField_->setObjectName(QStringLiteral("authorizeAddress"));
    // Read-only but not disabled, so the address can still be selected and copied by hand, also
    // where no clipboard service was given.
    addressField_->setReadOnly(true);
    addressField_->setAccessibleName(t("Sign-in address"));
    addressLine->addWidget(addressField_, 1);
    auto* copy = button(t("Copy address"), addressRow_);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (services_.clipboard) services_.clipboard->setPlainText(addressField_->text());
    });
    addressLine->addWidget(copy);
    statusColumn->addWidget(addressRow_);
    column->addWidget(status.row);
    column->addWidget(connect_ui::divider(page));

    // Optional twice over: the service may be missing, and it may return null for this connector.
    // In both cases the page simply has no panel, without an empty gap.
    if (services_.makeHowToPanel) {
        if (QWidget* howTo = services_.makeHowToPanel(QStringLiteral("chatgpt-subscription"), page))
            column->addWidget(howTo);
    }

    middle_ = new QStackedWidget(page);
    // The order matters: render switches by number, 0 for the steps and 1 for the price prompt. A
    // page added before these would shift both.
    middle_->addWidget(buildSignInSteps(middle_));
    middle_->addWidget(buildPricePrompt(middle_));
    column->addWidget(middle_, 1);
    column->addWidget(connect_ui::divider(page));

    // One "Technical details" on the sheet: the sign-in's and the callback's.
    auto* details = new QWidget(page);
    auto* detailLines = new QVBoxLayout(details);
    detailLines->setContentsMargins(0, 0, 0, 0);
    // The address, port and time limit are plain words here and are not read from the controller.
    // If the sign-in's real values change, these lines have to be changed with them.
    for (const char* line : {"The browser flow uses PKCE S256 with a single-use state.",
                             "During sign-in, Corvane listens on 127.0.0.1:1455 and closes the listener after the "
                             "first callback or after 5 minutes.",
                             "Browser sign-in uses a temporary local callback on port 1455. It listens on this "
                             "computer's loopback addresses only, so a firewall rule that blocks loopback connections "
                             "stops it.",
                             "The OpenAI access token and account id are saved in the system keyring and used only to refresh "
                             "usage."})
        detailLines->addWidget(connect_ui::text(t(line), details, true, true));
    column->addWidget(connect_ui::footer(
        page, {connect_ui::text(t("If browser sign-in cannot finish, use Advanced manual recovery."), page, true, true),
               connect_ui::disclosureGroup(t("Technical details"), details, page)}));
    return page;
}

QWidget* ConnectChatGptSheet::buildSignInSteps(QWidget* parent) {
    auto* steps = new QWidget(parent);
    auto* column = new QVBoxLayout(steps);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    const QColor accent = connect_ui::color({Color::accent}, this);
    auto card = [&](const QString& symbolName, const QString& title, const QString& detail) {
        column->addWidget(stepCard(steps, symbolName, title, connect_ui::text(detail, steps, true, true)));
    };
    // The numbers are part of the titles, so moving a card means renumbering the texts as well.
    card(QStringLiteral("lock.shield"), t("1. Open browser sign-in"),
         t("Sign in with the OpenAI account you use for ChatGPT Plus or Pro."));
    card(QStringLiteral("network"), t("2. Corvane waits for the secure callback"),
         t("After sign-in, your browser returns to Corvane so the connection can be saved."));
    card(QStringLiteral("key"), t("3. Usage refreshes automatically"),
         t("Corvane saves the sign-in token in the system keyring and refreshes your OpenAI usage."));


    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Not made with button, which would turn auto-default off: this is the button Return presses
    // while the steps are shown.
    signInButton_ = new QPushButton(steps);
    connect_ui::setTitle(signInButton_, t("Open browser & sign in"));
    signInButton_->setObjectName(QStringLiteral("signInButton"));
    signInButton_->setDefault(true);
    signInButton_->setIcon(platform::Symbols::tintedIcon(QStringLiteral("safari"), accent));
    connect(signInButton_, &QPushButton::clicked, this, [this] { controller_->startSignIn(); });
    recoveryButton_ = button(t("Advanced manual recovery"), steps);
    recoveryButton_->setObjectName(QStringLiteral("recoveryButton"));
    recoveryButton_->setFlat(true);
    connect_ui::setTextColor(recoveryButton_, connect_ui::color({Color::accent}, this));
    recoveryButton_->setIcon(platform::Symbols::tintedIcon(QStringLiteral("doc.on.clipboard"), accent));
    connect(recoveryButton_, &QPushButton::clicked, this, &ConnectChatGptSheet::openPasteFallback);
    buttons->addWidget(signInButton_);
    buttons->addWidget(recoveryButton_);
    buttons->addStretch(1);
    column->addSpacing(4);
    column->addLayout(buttons);
    column->addStretch(1);
    return steps;
}

QWidget* ConnectChatGptSheet::buildPricePrompt(QWidget* parent) {
    auto* prompt = new QWidget(parent);
    auto* column = new QVBoxLayout(prompt);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // Starts empty; render writes the text once the controller names the provider it is about.
    priceDetail_ = connect_ui::text(QString(), prompt, true, true);
    column->addWidget(stepCard(prompt, QStringLiteral("creditcard"), t("Subscription price"), priceDetail_));

    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    priceField_ = new QDoubleSpinBox(prompt);
    priceField_->setObjectName(QStringLiteral("priceField"));
    priceField_->setDecimals(2);
    // The spin box clamps and rounds what it is given: 150000 becomes 100000 and 19.999 becomes
    // 20.00. As valueChanged reports the adjusted number, the controller ends up with what the
    // field shows.
    priceField_->setRange(0, 100000);
    priceField_->setLocale(QLocale());
    priceField_->setFixedWidth(120);
    priceField_->setAccessibleName(t("Monthly price"));
    currencyField_ = new QComboBox(prompt);
    currencyField_->setObjectName(QStringLiteral("currencyField"));
    currencyField_->setFixedWidth(110);
    // Set before the items are added, so no currency is chosen by itself: the box shows "Select"
    // until the controller or the person picks one.
    currencyField_->setPlaceholderText(t("Select"));
    currencyField_->setAccessibleName(t("Monthly price currency"));
    currencyField_->addItems(priceCurrencies());
    kit::exposeChoiceBox(currencyField_);
    fields->addWidget(priceField_);
    fields->addWidget(currencyField_);
    fields->addStretch(1);
    column->addLayout(fields);

    auto* actions = new QHBoxLayout;
    auto* later = button(t("Set later"), prompt);
    // Closes the sheet as accepted without calling savePrice, so the typed price is not saved.
    connect(later, &QPushButton::clicked, this, &QDialog::accept);
    savePriceButton_ = button(t("Save price"), prompt);
    savePriceButton_->setObjectName(QStringLiteral("savePriceButton"));
    connect(savePriceButton_, &QPushButton::clicked, this, [this] { controller_->savePrice(); });
    actions->addWidget(later);
    actions->addStretch(1);
    actions->addWidget(savePriceButton_);
    column->addLayout(actions);
    column->addStretch(1);

    // Connected after the range and the items are set, so the set-up does not reach the controller
    // as if the person had typed something.
    connect(priceField_, &QDoubleSpinBox::valueChanged, this, [this](double v) { controller_->setMonthlyPrice(v); });
    connect(currencyField_, &QComboBox::currentTextChanged, this,
            [this](const QString& code) { controller_->setMonthlyPriceCurrency(code); });
    return prompt;
}

// Opens the paste sheet over this one and returns at once. Accepting it closes both; cancelling it
// brings the person back here with the browser sign-in still on offer.
void ConnectChatGptSheet::openPasteFallback() {
    auto* paste = new PasteChatGptTokenSheet(services_, this);
    paste->setAttribute(Qt::WA_DeleteOnClose);
    // Connected by the pasted token: the browser sign-in has nothing left to wait for.
    connect(paste, &QDialog::accepted, this, &QDialog::accept);
    kit::returnFocusOnClose(paste, this);
    paste->open();
}

// Safe to repeat, as it sets the widgets from the controller's whole state and not from what
// changed. That state is the only source, so a value set on a widget elsewhere lasts until the
// next changed signal.
void ConnectChatGptSheet::render() {
    const auto& c = *controller_;
    const ChatGptStatusRow row = chatGptStatusRow(c.status());
    statusBand_.show(row);
    statusCancel_->setVisible(row.showsCancel);
    const bool showAddress = c.isBusy() && !c.authorizeAddress().isEmpty();
    // Read before the row's visibility is set on the next line; afterwards it would always be
    // false. isHidden asks about the row itself, whereas isVisible would also be false while the
    // whole sheet is not yet shown.
    const bool grow = showAddress && addressRow_->isHidden();
    addressRow_->setVisible(showAddress);
    addressField_->setText(c.authorizeAddress());

    // Both ways of connecting are locked during a sign-in, so a second one cannot be started and a
    // token cannot be pasted beside it.
    signInButton_->setEnabled(!c.isBusy());
    recoveryButton_->setEnabled(!c.isBusy());
    if (const auto& provider = c.priceConfirmationProvider()) {
        middle_->setCurrentIndex(1);
        priceDetail_->setText(priceDetail(*provider));
        // Written only when different. While the person types 9.99 the controller receives 9.99,
        // and a changed signal from that finds both sides equal, so the cursor is not disturbed
        // and the two do not call each other in circles.
        if (priceField_->value() != c.monthlyPrice()) priceField_->setValue(c.monthlyPrice());
        // A code missing from the list gives -1 from findText, which clears the choice and shows
        // the placeholder rather than some other currency.
        if (currencyField_->currentText() != c.monthlyPriceCurrency())
            currencyField_->setCurrentIndex(currencyField_->findText(c.monthlyPriceCurrency()));
        savePriceButton_->setEnabled(c.canSavePrice());
        savePriceButton_->setDefault(true);
    } else {
        middle_->setCurrentIndex(0);
    }
    // Wrapped texts do not raise the window's minimum height by themselves.
    if (grow && isVisible()) {
        // The layout is brought up to date first, otherwise sizeHint would still lack the address
        // row. The sheet only grows: at height 460 a hint of 500 resizes it to 500, a hint of 440
        // leaves it, and the width stays as it is.
        layout()->activate();
        if (height() < sizeHint().height()) resize(width(), sizeHint().height());
    }
}

void ConnectChatGptSheet::done(int result) {
    // However the sheet closes, a sign-in still waiting ends with it.
    controller_->cancelLogin();
    // Comes after the cancel, because this hides the sheet and emits finished, on which the
    // providers screen probes the keyring; by then the sign-in has been told to stop.
    QDialog::done(result);
}

}  // namespace corvane

#include "moc_ConnectChatGptSheet.cpp"
