#include "app/screens/providers/ProviderEditSheet.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/screens/providers/ProviderRowWidget.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/SelectionField.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {

QLabel* caption(const QString& text, QWidget* parent, bool warning = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1").arg(warning ? QStringLiteral("#ff9500")
                                                             : kit::styleSheetColor(rowColor(RowColor::secondary, parent))));
    return l;
}

QDoubleSpinBox* amount(double value, int decimals, QWidget* parent) {
    auto* s = new QDoubleSpinBox(parent);
    s->setDecimals(decimals);
    s->setRange(-1e9, 1e9);
    s->setValue(value);
    s->setFixedWidth(120);
    s->setLocale(QLocale());
    s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return s;
}

template <class T>
std::vector<CorvaneSelectionOption> options(const ProviderEditModel::Options<T>& list) {
    std::vector<CorvaneSelectionOption> out;
    for (const auto& [value, title] : list) {
        QVariant v;
        if constexpr (std::is_same_v<T, std::string>) v = QString::fromStdString(value);
        else if constexpr (std::is_same_v<T, ProviderKind>) v = static_cast<int>(value);
        else v = value ? QVariant(static_cast<int>(*value)) : QVariant(-1);
        out.push_back({v, title});
    }
    return out;
}

}  // namespace

ProviderEditSheet::ProviderEditSheet(ProviderStore& store, Provider provider, bool isNew, QWidget* parent)
    : QDialog(parent), store_(store), model_(std::move(provider), isNew) {
    setObjectName(QStringLiteral("providerEditSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(520);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(16, 0, 16, 0);
    headerTitle_ = new QLabel(header);
    headerTitle_->setTextFormat(Qt::PlainText);
    QFont bold = headerTitle_->font();
    bold.setBold(true);
    headerTitle_->setFont(bold);
    hl->addWidget(headerTitle_, 1);
    auto* close = new QPushButton(tr("Close"), header);
    close->setAccessibleName(tr("Close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    hl->addWidget(close);
    root->addWidget(header);

    auto* strip = new QWidget(this);
    auto* sl = new QHBoxLayout(strip);
    sl->setContentsMargins(18, 12, 18, 12);
    stripTitle_ = new QLabel(strip);
    stripTitle_->setTextFormat(Qt::PlainText);
    stripTitle_->setFont(bold);
    sl->addWidget(stripTitle_, 1);
    // The kinds' titles are the model's English words; the person reads them in their language.
    auto kinds = options(ProviderEditModel::kindOptions());
    for (auto& option : kinds)
        if (option.value.toInt() == static_cast<int>(ProviderKind::subscription)) option.title = tr("Subscription");
    auto* kind = new CorvaneSelectionField(tr("Kind"), kinds,
                                           static_cast<int>(model_.working().kind), false, tr("Select"), strip);
    kind->setObjectName(QStringLiteral("kindField"));
    kind->setFixedWidth(180);
    connect(kind, &CorvaneSelectionField::selectionChanged, this, [this](const QVariant& v) {
        model_.setKind(static_cast<ProviderKind>(v.toInt()));
        build();
    });
    sl->addWidget(kind);
    root->addWidget(strip);

    form_ = new QWidget(this);
    root->addWidget(form_, 1);

    auto* footer = new QWidget(this);
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(18, 12, 18, 12);
    if (!isNew) {
        auto* del = new QPushButton(tr("Delete"), footer);
        del->setObjectName(QStringLiteral("deleteButton"));
        del->setAccessibleName(tr("Delete"));
        del->setAutoDefault(false);
        del->setStyleSheet(QStringLiteral("color: #ff3b30"));
        connect(del, &QPushButton::clicked, this, [this] {
            model_.remove(store_);
            accept();
        });
        fl->addWidget(del);
    }
    fl->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    fl->addWidget(cancel);
    confirm_ = new QPushButton(isNew ? tr("Add") : tr("Save"), footer);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setAccessibleName(confirm_->text());
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!model_.canConfirm()) return;
        if (model_.isNew()) model_.add(store_); else model_.save(store_);
        accept();
    });
    fl->addWidget(confirm_);
    root->addWidget(footer);
    build();
}

void ProviderEditSheet::build() {
    delete form_->layout();
    for (QWidget* w : form_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->deleteLater();
    auto* form = new QFormLayout(form_);
    form->setContentsMargins(18, 14, 18, 14);
    form->setVerticalSpacing(12);
    form->setLabelAlignment(Qt::AlignRight);
    const Provider& w = model_.working();
    auto text = [this](const std::string& value, const QString& placeholder, const QString& name, bool mono,
                       std::function<void(const std::string&)> set) {
        auto* e = new QLineEdit(QString::fromStdString(value), form_);
        e->setObjectName(name);
        e->setPlaceholderText(placeholder);
        if (mono) e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        connect(e, &QLineEdit::textEdited, this, [this, set = std::move(set)](const QString& t) {
            set(t.toStdString());
            render();
        });
        return e;
    };
    form->addRow(tr("Display name"), text(w.displayName, tr("Claude Max, OpenAI API…"), "displayNameField", false,
                                          [this](const std::string& v) { model_.setDisplayName(v); }));
    form->addRow(tr("Slug"), text(w.slug, QStringLiteral("claude-max, openai, anthropic"), "slugField", true,
                                  [this](const std::string& v) { model_.setSlug(v); }));
    auto* enabled = new QCheckBox(form_);
    enabled->setAccessibleName(tr("Provider enabled"));
    enabled->setChecked(w.enabled);
    connect(enabled, &QCheckBox::toggled, this, [this](bool on) { model_.setEnabled(on); });
    form->addRow(tr("Enabled"), enabled);
    vaultHint_ = nullptr;
    priceHint_ = nullptr;
    claudePlan_ = nullptr;
    chatGptPlan_ = nullptr;
    if (w.kind == ProviderKind::api) {
        form->addRow(tr("Vault key id"), text(w.vaultKey.value_or(""), QStringLiteral("openai_admin_api_key"),
                                              "vaultKeyField", true,
                                              [this](const std::string& v) { model_.setVaultKey(v); }));
        vaultHint_ = caption(QString(), form_, true);
        vaultHint_->setObjectName(QStringLiteral("vaultKeyHint"));
        form->addRow(QStringLiteral(" "), vaultHint_);
        auto* mtdRow = new QHBoxLayout;
        mtdRow->setSpacing(8);
        auto* mtd = amount(model_.manualMTD(), 2, form_);
        mtd->setAccessibleName(tr("Manual MTD"));
        connect(mtd, &QDoubleSpinBox::valueChanged, this, [this](double v) { model_.setManualMTD(v); });
        mtdRow->addWidget(mtd);
        mtdRow->addWidget(caption(tr("If you don't have an admin/key for auto-fetch, enter what you've spent so far this "
                                     "month."),
                                  form_),
                          1);
        form->addRow(tr("Manual MTD"), mtdRow);
        form->addRow(QStringLiteral(" "),
                     caption(tr("The real key is stored in the system keyring; this field is only the id the "
                                "connectors look it up by."),
                             form_));
        form->addRow(QStringLiteral(" "),
                     caption(tr("Tip: from Providers tab, you can also Sign in via browser to auto-fill this key."), form_));
    } else {
        form->addRow(tr("Plan tier"), caption(tr("Plan tier is auto-detected after you connect."), form_));
        // Both pickers are built once and shown by the slug, so typing a slug
        // never rebuilds the form under the cursor.
        auto* price = amount(model_.monthlyPrice(), 2, form_);
        auto* currency = new CorvaneSelectionField(tr("Monthly price currency"),
                                                   options(ProviderEditModel::currencyOptions()),
                                                   QString::fromStdString(model_.monthlyPriceCurrency()), false,
                                                   tr("Select"), form_);
        currency->setObjectName(QStringLiteral("monthlyPriceCurrencyField"));
        for (const bool claude : {true, false}) {
            const auto& list = claude ? ProviderEditModel::claudePlanOptions() : ProviderEditModel::chatGPTPlanOptions();
            const auto o = w.manualPlanTierOverride;
            auto* field = new CorvaneSelectionField(claude ? tr("Claude plan") : tr("ChatGPT plan"), options(list),
                                                    o ? QVariant(static_cast<int>(*o)) : QVariant(-1), false,
                                                    tr("Select"), form_);
            field->setObjectName(claude ? QStringLiteral("claudePlanField") : QStringLiteral("chatGptPlanField"));
            field->setMaximumWidth(220);
            connect(field, &CorvaneSelectionField::selectionChanged, this, [this, price, currency](const QVariant& v) {
                const int i = v.toInt();
                model_.setPlanOverride(i < 0 ? std::nullopt
                                             : std::optional<SubscriptionPlanTier>(static_cast<SubscriptionPlanTier>(i)));
                // A chosen tier may price the plan: the fields follow without a rebuild.
                QSignalBlocker quiet(price);
                price->setValue(model_.monthlyPrice());
                currency->setSelection(QString::fromStdString(model_.monthlyPriceCurrency()));
                render();
            });
            form->addRow(claude ? tr("Claude plan") : tr("ChatGPT plan"), field);
            (claude ? claudePlan_ : chatGptPlan_) = field;
        }
        priceHint_ = caption(QString(), form_, true);
        form->addRow(QStringLiteral(" "), priceHint_);
        auto* priceRow = new QHBoxLayout;
        price->setObjectName(QStringLiteral("monthlyPriceField"));
        // The form's row label stands beside a row of fields, not one field: each is named.
        price->setAccessibleName(tr("Monthly price"));
        connect(price, &QDoubleSpinBox::valueChanged, this, [this](double v) {
            model_.setMonthlyPrice(v);
            render();
        });
        priceRow->addWidget(price);
        currency->setFixedWidth(110);
        connect(currency, &CorvaneSelectionField::selectionChanged, this,
                [this](const QVariant& v) { model_.setMonthlyPriceCurrency(v.toString().toStdString()); });
        priceRow->addWidget(currency);
        priceRow->addStretch(1);
        form->addRow(tr("Monthly price"), priceRow);
        auto* extra = new QCheckBox(tr("Enabled"), form_);
        extra->setChecked(model_.extraUsageEnabled());
        connect(extra, &QCheckBox::toggled, this, [this](bool on) { model_.setExtraUsageEnabled(on); });
        form->addRow(tr("Extra usage"), extra);
        auto* mtdRow = new QHBoxLayout;
        mtdRow->setSpacing(8);
        auto* mtd = amount(model_.extraUsageMTD(), 2, form_);
        mtd->setAccessibleName(tr("Extra usage MTD"));
        connect(mtd, &QDoubleSpinBox::valueChanged, this, [this, extra](double v) {
            model_.setExtraUsageMTD(v);
            QSignalBlocker block(extra);
            extra->setChecked(true);
        });
        mtdRow->addWidget(mtd);
        mtdRow->addWidget(caption(tr("USD MTD (manual entry)."), form_), 1);
        form->addRow(tr("Extra usage MTD"), mtdRow);
        auto* capRow = new QHBoxLayout;
        auto* cap = amount(model_.extraUsageCap(), 0, form_);
        cap->setAccessibleName(tr("Cap (optional)"));
        cap->setSpecialValueText(QString());
        connect(cap, &QDoubleSpinBox::valueChanged, this, [this](double v) { model_.setExtraUsageCap(v); });
        capRow->addWidget(cap);
        capRow->addWidget(caption(tr("Leave blank for uncapped."), form_), 1);
        form->addRow(tr("Cap (optional)"), capRow);
        auto* ec = new CorvaneSelectionField(tr("Extra usage currency"), options(ProviderEditModel::currencyOptions()),
                                             QString::fromStdString(model_.extraUsageCurrency()), false, tr("Select"),
                                             form_);
        ec->setFixedWidth(140);
        connect(ec, &CorvaneSelectionField::selectionChanged, this,
                [this](const QVariant& v) { model_.setExtraUsageCurrency(v.toString().toStdString()); });
        form->addRow(tr("Currency"), ec);
        const auto note = w.extraUsage ? w.extraUsage->sourceNote.value_or("") : std::string();
        form->addRow(tr("Usage note"), text(note, tr("manual source / billing note"), "usageNoteField", false,
                                            [this](const std::string& v) { model_.setUsageNote(v); }));
    }
    form->addRow(tr("Note"), text(w.note.value_or(""), tr("free-form description"), "noteField", false,
                                  [this](const std::string& v) { model_.setNote(v); }));
    // Tab goes down the form as it is shown (a row's fields from its start),
    // then to the footer: the form is made after the footer, and a row's
    // fields are not always made in the order they stand.
    std::vector<QWidget*> order;
    const std::function<void(QLayoutItem*)> collect = [&](QLayoutItem* item) {
        if (!item) return;
        if (QWidget* widget = item->widget()) {
            if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
            else
                for (QWidget* part : widget->findChildren<QWidget*>())
                    if (part->focusPolicy() & Qt::TabFocus) order.push_back(part);
        } else if (QLayout* inner = item->layout()) {
            for (int i = 0; i < inner->count(); ++i) collect(inner->itemAt(i));
        }
    };
    for (int row = 0; row < form->rowCount(); ++row) {
        collect(form->itemAt(row, QFormLayout::SpanningRole));
        collect(form->itemAt(row, QFormLayout::FieldRole));
    }
    if (QLayout* footer = confirm_->parentWidget()->layout())
        for (int i = 0; i < footer->count(); ++i) collect(footer->itemAt(i));
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    render();
}

void ProviderEditSheet::render() {
    headerTitle_->setText(model_.title());
    stripTitle_->setText(model_.title());
    // What a screen reader says of the sheet when it opens.
    setWindowTitle(model_.title());
    if (vaultHint_) {
        const auto hint = model_.vaultKeyHint();
        vaultHint_->setText(hint.value_or(QString()));
        // The whole row goes, so a hidden hint leaves no gap in the form.
        if (auto* form = qobject_cast<QFormLayout*>(form_->layout())) form->setRowVisible(vaultHint_, hint.has_value());
    }
    if (priceHint_) {
        const auto hint = model_.priceHint();
        priceHint_->setText(hint ? hint->text : QString());
        priceHint_->setStyleSheet(QStringLiteral("color: %1").arg(hint && hint->warning ? QStringLiteral("#ff9500")
                                                                   : kit::styleSheetColor(rowColor(RowColor::secondary, this))));
        if (auto* form = qobject_cast<QFormLayout*>(form_->layout())) form->setRowVisible(priceHint_, hint.has_value());
    }
    if (claudePlan_ && chatGptPlan_) {
        const auto picker = model_.planPicker();
        const auto o = model_.working().manualPlanTierOverride;
        const QVariant chosen = o ? QVariant(static_cast<int>(*o)) : QVariant(-1);
        for (auto* field : {claudePlan_, chatGptPlan_}) {
            const bool shown = field == claudePlan_ ? picker == ProviderEditModel::PlanPicker::claude
                                                    : picker == ProviderEditModel::PlanPicker::chatgpt;
            if (shown) field->setSelection(chosen);
            if (auto* form = qobject_cast<QFormLayout*>(form_->layout())) form->setRowVisible(field, shown);
        }
    }
    confirm_->setEnabled(model_.canConfirm());
}

}  // namespace corvane

#include "moc_ProviderEditSheet.cpp"
