/*
 * Edits a working copy of a widget's configuration beside a live preview. Each combo box registers
 * a reader that writes its choice into the copy; an edit to a box or to the provider list runs
 * changed(), which reads all of them back and asks the provider for a new preview entry. Custom
 * windows take another path: their sheet's signal writes the copy directly and then calls
 * changed(). Done emits the copy, and Cancel closes without emitting it. The provider is held by
 * reference and must outlive the dialog.
 */
#include "widget/host/WidgetEditorDialog.h"

#include <algorithm>
#include <cstring>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "shared/kitwidgets/AccessibleFace.h"
#include "widget/views/CustomWindowPickerSheet.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane {

namespace {

// The context is fixed here because the lookup needs the same one the catalogue was made with;
// without a match Qt returns the English text itself.
QString trEditorDialog(const char* text) { return QCoreApplication::translate("WidgetEditorDialog", text); }

QString q(const std::string& text) { return QString::fromStdString(text); }

// The option and parameter titles are kept in English in the stored
// configuration's tables; the editor shows them in the person's language.
QString trOption(const std::string& title) { return QCoreApplication::translate("WidgetEditorDialog", title.c_str()); }

// A provider's choice is its name, with a note on providers not yet read.
QString optionTitle(WidgetProviderOption value) {
    const QString title = q(widget_option::title(value));
    for (const char* note : {" (legacy, soon)", " (soon)"})
        if (title.endsWith(QLatin1String(note))) {
            // The note is cut off so that only the pattern around the name is translated. The two
            // notes are 15 and 7 characters long, which is what the test against 8 tells apart:
            // "Name (soon)" loses 7 characters and is rebuilt from "%1 (soon)".
            const QString name = title.chopped(int(std::strlen(note)));
            return std::strlen(note) > 8 ? trEditorDialog("%1 (legacy, soon)").arg(name)
                                         : trEditorDialog("%1 (soon)").arg(name);
        }
    return title;
}
// Provider options never get here: for them overload resolution prefers the plain function above
// to a template.
template <class E>
QString optionTitle(E value) {
    return trOption(widget_option::title(value));
}

// An unknown name yields the first parameter rather than an error, so a misspelt name in the
// constructor would show up only as a wrong label and tooltip.
const WidgetDisplayIntent::Parameter& parameter(const std::string& name) {
    for (const auto& p : WidgetDisplayIntent::parameters())
        if (name == p.name) return p;
    return WidgetDisplayIntent::parameters().front();
}

// A picker over an option type; `optional` adds "None" first.
template <class E>
QComboBox* makePicker(const std::vector<E>& cases, std::optional<E> current, bool optional) {
    // Made without a parent; the form layout hands it to the dialog when its row is added.
    auto* box = new QComboBox;
    if (optional) box->addItem(trEditorDialog("None"), QString());
    std::vector<E> offered = cases;
    // A stored value that is no longer offered is appended, so it can still be shown and kept.
    // With cases A and B and a current C, the box lists A, B, C and selects C. Without this
    // findData would return -1, nothing would be selected, and the next read would lose the value.
    if (current && std::find(offered.begin(), offered.end(), *current) == offered.end()) offered.push_back(*current);
    for (E value : offered) box->addItem(optionTitle(value), q(widget_option::rawValue(value)));
    // With no current value the first item stays selected, since Qt selects the first one added to
    // an empty box; in an optional picker that is "None".
    if (current) box->setCurrentIndex(box->findData(q(widget_option::rawValue(*current))));
    kit::exposeChoiceBox(box);
    return box;
}

// Goes by the raw value stored with the item, not by its index or text, so neither the language
// nor the extra "None" row affects what is read.
template <class E>
std::optional<E> chosen(QComboBox* box) {
    return widget_option::fromRawValue<E>(box->currentData().toString().toStdString());
}

}  // namespace

// Order matters here: changed() uses the provider list and the preview, and the preview is made
// last. Boxes and ticks are therefore given their first values before their signals are connected,
// so filling them in cannot start an update.
WidgetEditorDialog::WidgetEditorDialog(WidgetDisplayIntent configuration, WidgetFamily family,
                                       TimelineProvider& provider, QWidget* parent)
    : QDialog(parent), configuration_(std::move(configuration)), family_(family), provider_(provider) {
    setWindowTitle(trEditorDialog("Edit Widget"));
    auto* root = new QHBoxLayout(this);
    auto* column = new QVBoxLayout;
    auto* heading = new QLabel(trOption(WidgetDisplayIntent::description));
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addLayout(form);
    root->addLayout(column, 1);
    heading->setMinimumWidth(480);

    auto addRow = [&](const std::string& name, QWidget* field) {
        const auto& p = parameter(name);
        auto* label = new QLabel(trOption(p.title));
        if (p.description) {
            label->setToolTip(trOption(p.description));
            field->setToolTip(trOption(p.description));
        }
        // The label names its field to a screen reader too.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    // E has to be named at each call, because it cannot be deduced from the lambda passed for the
    // std::function parameter.
    auto picker = [&]<class E>(const std::string& name, const std::vector<E>& cases, std::optional<E> current,
                               bool optional, std::function<void(std::optional<E>)> write) {
        auto* box = makePicker<E>(cases, current, optional);
        pickers_[name] = box;
        readers_[name] = [box, write] { write(chosen<E>(box)); };
        connect(box, &QComboBox::currentIndexChanged, this, [this] { changed(); });
        addRow(name, box);
    };
    // The writers capture this reference and run long after the constructor has returned. That
    // holds because it refers to a member of the dialog, not to a local.
    auto& c = configuration_;
    // For a required setting the writer ignores a choice that cannot be read, so the previous
    // value stays.
    picker.template operator()<WidgetDisplayMode>("mode", WidgetDisplayModeOptionsProvider::results(), c.mode, false,
                                                  [&c](auto v) { if (v) c.mode = *v; });
    picker.template operator()<WidgetStyle>("style", widget_option::allCases<WidgetStyle>(), c.style, false,
                                            [&c](auto v) { if (v) c.style = *v; });
    picker.template operator()<WidgetTapDestination>("openOnTap", widget_option::allCases<WidgetTapDestination>(),
                                                     c.openOnTap, false, [&c](auto v) { if (v) c.openOnTap = *v; });
    // For an optional setting the writer stores an empty choice too, which is how a value already
    // set gets cleared.
    picker.template operator()<WidgetProviderOption>("tapProvider", WidgetProviderOptionsProvider::results(),
                                                     c.tapProvider, true, [&c](auto v) { c.tapProvider = v; });
    picker.template operator()<WidgetProviderOption>("providerSlug", WidgetProviderOptionsProvider::results(),
                                                     c.providerSlug, true, [&c](auto v) { c.providerSlug = v; });
    picker.template operator()<WidgetWindowOption>("windowLabel", widget_option::allCases<WidgetWindowOption>(),
                                                   c.windowLabel, true, [&c](auto v) { c.windowLabel = v; });

    multiProviders_ = new QListWidget;
    multiProviders_->setMaximumHeight(110);
    multiProviders_->setAccessibleName(trOption(parameter("multiProviders").title));
    // A stored selection beyond the limit is cut first, so the list never opens with more ticks
    // than it allows.
    const auto picked = widget_provider_option::clampedSelection(c.multiProviders);
    for (auto option : widget_provider_option::selectableCases()) {
        auto* item = new QListWidgetItem(optionTitle(option), multiProviders_);
        item->setData(Qt::UserRole, q(widget_option::rawValue(option)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(picked.begin(), picked.end(), option) != picked.end() ? Qt::Checked
                                                                                            : Qt::Unchecked);
    }
    connect(multiProviders_, &QListWidget::itemChanged, this, [this] {
        limitMultiProviders();
        changed();
    });
    auto* providersRow = new QWidget;
    auto* providersLayout = new QVBoxLayout(providersRow);
    providersLayout->setContentsMargins(0, 0, 0, 0);
    providersLayout->addWidget(multiProviders_);
    multiProvidersLimit_ = new QLabel(
        trEditorDialog("A widget lists up to %1 providers: untick one to pick another.").arg(widget_provider_option::maxMultiProviderSelection));
    multiProvidersLimit_->setObjectName(QStringLiteral("widget-editor-providers-limit"));
    multiProvidersLimit_->setWordWrap(true);
    providersLayout->addWidget(multiProvidersLimit_);
    addRow("multiProviders", providersRow);
    // The first ticks were set before the signal was connected, so the limit has to be applied
    // once by hand. The note already sits in its row by now; showing it without a parent would
    // open it as a window of its own.
    limitMultiProviders();
    picker.template operator()<WidgetMultiMetric>("multiMetric", widget_option::allCases<WidgetMultiMetric>(),
                                                  c.multiMetric, false, [&c](auto v) { if (v) c.multiMetric = *v; });

    auto* windowsRow = new QWidget;
    auto* windowsLayout = new QVBoxLayout(windowsRow);
    windowsLayout->setContentsMargins(0, 0, 0, 0);
    customWindowsSummary_ = new QLabel;
    customWindowsSummary_->setWordWrap(true);
    customWindowsButton_ = new QPushButton(trEditorDialog("Choose…"));
    windowsLayout->addWidget(customWindowsSummary_);
    windowsLayout->addWidget(customWindowsButton_, 0, Qt::AlignLeft);
    connect(customWindowsButton_, &QPushButton::clicked, this, [this] { openCustomWindowPicker(); });
    addRow("customWindows", windowsRow);

    picker.template operator()<WidgetColorTheme>("colorTheme", widget_option::allCases<WidgetColorTheme>(),
                                                 c.colorTheme, false, [&c](auto v) { if (v) c.colorTheme = *v; });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(trEditorDialog("Done"));
    // The copy is already up to date, as edits are written when they happen. Pressing Done without
    // an edit emits the configuration as it was passed in, since no reader has run.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        emit configurationChosen(configuration_);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    auto* previewColumn = new QVBoxLayout;
    // The false marks this as an ordinary request: with isPreview set, SpendTimelineProvider would
    // return its gallery entry instead of one made the ordinary way for this configuration.
    preview_ = new SpendWidgetView(provider_.snapshot(configuration_, {family_, false}), family_, {});
    preview_->setFixedSize(SpendWidgetView::familySize(family_));
    previewColumn->addWidget(preview_);
    previewColumn->addStretch(1);
    root->addLayout(previewColumn);
    refreshCustomWindowsSummary();
}

// Null for multiProviders and customWindows as well, since their rows hold no combo box.
QComboBox* WidgetEditorDialog::picker(const std::string& parameter) const {
    const auto found = pickers_.find(parameter);
    return found == pickers_.end() ? nullptr : found->second;
}

// Reads every field again, whichever one changed, so the copy always matches what the pickers
// show. Providers are collected in list order, not in the order they were ticked.
void WidgetEditorDialog::changed() {
    for (auto& [name, read] : readers_) read();
    std::vector<WidgetProviderOption> providers;
    for (int i = 0; i < multiProviders_->count(); ++i) {
        auto* item = multiProviders_->item(i);
        if (item->checkState() != Qt::Checked) continue;
        if (auto option = widget_option::fromRawValue<WidgetProviderOption>(item->data(Qt::UserRole).toString().toStdString()))
            providers.push_back(*option);
    }
    // No ticks are stored as an absent value, not as an empty list.
    configuration_.multiProviders = providers.empty() ? std::nullopt
                                                      : std::optional(widget_provider_option::clampedSelection(providers));
    // Runs on each edit, and SpendTimelineProvider loads the snapshot afresh for it, so the cost
    // of that load is felt in the dialog.
    preview_->setEntry(provider_.snapshot(configuration_, {family_, false}));
}

// With as many ticked as a widget lists, the others cannot be ticked (a
// sixth would be dropped), and a note says why.
void WidgetEditorDialog::limitMultiProviders() {
    int ticked = 0;
    for (int i = 0; i < multiProviders_->count(); ++i)
        if (multiProviders_->item(i)->checkState() == Qt::Checked) ++ticked;
    const bool full = ticked >= widget_provider_option::maxMultiProviderSelection;
    // Changing an item's flags emits itemChanged, whose handler calls this method again. The
    // blocker mutes the list widget's own signals until the method returns; its model still tells
    // the view to repaint.
    const QSignalBlocker quiet(multiProviders_);
    for (int i = 0; i < multiProviders_->count(); ++i) {
        auto* item = multiProviders_->item(i);
        // Ticked rows stay enabled at the limit so that one can be unticked, which brings this
        // method round again to enable the rest.
        const bool offered = !full || item->checkState() == Qt::Checked;
        item->setFlags(offered ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    multiProvidersLimit_->setVisible(full);
}

void WidgetEditorDialog::refreshCustomWindowsSummary() {
    const auto windows = configuration_.effectiveCustomWindows();
    if (windows.empty()) {
        customWindowsSummary_->setText(trEditorDialog("Windows picked in Corvane"));
        return;
    }
    QStringList titles;
    for (const auto& w : windows) titles << q(w.displayTitle());
    customWindowsSummary_->setText(titles.join(QStringLiteral(", ")));
}

// Returns while the sheet is still open, because open() does not wait; the choice arrives through
// selectionChanged. The sheet deletes itself on closing, so a caller must not keep the pointer
// beyond that.
CustomWindowPickerSheet* WidgetEditorDialog::openCustomWindowPicker() {
    std::vector<std::string> keys;
    for (const auto& w : configuration_.effectiveCustomWindows()) keys.push_back(w.id);
    // The sheet loads what is on offer off the GUI thread.
    auto* sheet = new CustomWindowPickerSheet(keys, {}, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &CustomWindowPickerSheet::selectionChanged, this, [this](const std::vector<std::string>& picked) {
        // An empty pick clears the setting instead of storing an empty list; other picks are
        // turned from keys into entities and cut to the limit.
        if (picked.empty())
            configuration_.customWindows.reset();
        else
            configuration_.customWindows = WindowOptionEntity::clampedSelection(WindowOptionEntityQuery::entities(picked));
        // changed() does not touch the summary label, so it is refreshed here.
        refreshCustomWindowsSummary();
        changed();
    });
    sheet->open();
    return sheet;
}

}  // namespace corvane

#include "moc_WidgetEditorDialog.cpp"
