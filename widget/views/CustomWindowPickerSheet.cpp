/*
 * Lets a person choose windows and put them in order, in a window-modal dialog with two lists
 * drawn from the same state: the ordered `keys_` and the `options_` on offer. Clicks, keys and
 * buttons that edit the choice all end in `apply`, which cleans the keys, redraws through
 * `rebuild` and then emits `selectionChanged`. The first show starts one background load, whose
 * result replaces the options and redraws without touching the keys. A key without a matching
 * option therefore stays in the upper list, under a fallback title.
 */
#include "widget/views/CustomWindowPickerSheet.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <QBrush>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>

#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/shell/OffGuiThread.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane {
namespace {

// `number` counts from one, so callers add one to an index. The radius of 11 is half of the fixed
// 22 pixel side, which makes the badge a circle; change the two together.
QLabel* positionBadge(int number, QWidget* parent) {
    auto* badge = new QLabel(QString::number(number), parent);
    badge->setAccessibleName(CustomWindowPickerSheet::tr("Selection %1").arg(number));
    badge->setFixedSize(22, 22);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("border-radius: 11px; background: palette(highlight); "
                                        "color: palette(highlighted-text); font-weight: 600;"));
    return badge;
}

// Sets the width of the items and keeps the height they already have: in a viewport 300 wide, an
// item of 280 by 40 becomes 300 by 40. It has to run again whenever the viewport's width or the
// rows change.
void fitRows(QListWidget* list) {
    const int width = list->viewport()->width();
    for (int i = 0; i < list->count(); ++i) {
        auto* item = list->item(i);
        item->setSizeHint(QSize(width, item->sizeHint().height()));
    }
}

}  // namespace

// An empty `loader` is replaced by the query for suggested entities, so `loader_` can be called
// without a check. The keys are taken as they come; they are sanitized at the first edit, in
// `apply`, and building the sheet emits no `selectionChanged`.
CustomWindowPickerSheet::CustomWindowPickerSheet(std::vector<std::string> selectionKeys,
                                                 std::vector<WindowOptionEntity> initialOptions, QWidget* parent,
                                                 OptionsLoader loader)
    : QDialog(parent), keys_(std::move(selectionKeys)), options_(std::move(initialOptions)),
      loader_(loader ? std::move(loader) : OptionsLoader([] { return WindowOptionEntityQuery::suggestedEntities(); })) {
    setWindowTitle(tr("Visible windows and order"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* done = new QPushButton(tr("Done"), this);
    done->setAccessibleName(tr("Done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    showAll_ = new QPushButton(tr("Show all"), this);
    showAll_->setAccessibleName(tr("Show all"));
    connect(showAll_, &QPushButton::clicked, this, &CustomWindowPickerSheet::showAll);
    bar->addWidget(done);
    bar->addStretch(1);
    bar->addWidget(showAll_);
    layout->addLayout(bar);
    auto* selectedHeading = new QLabel(tr("Selected"), this);
    layout->addWidget(selectedHeading);
    selected_ = new QListWidget(this);
    selected_->setAccessibleName(selectedHeading->text());
    // With no horizontal scroll bar, a row wider than the viewport would have its end out of
    // reach, so `fitRows` must keep the widths in step.
    selected_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(selected_, 1);
    auto* windowsHeading = new QLabel(tr("Windows"), this);
    layout->addWidget(windowsHeading);
    windows_ = new QListWidget(this);
    windows_->setAccessibleName(windowsHeading->text());
    windows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row's id travels in `Qt::UserRole`, where `rebuild` puts it; the event filter reads it
    // from the same role.
    connect(windows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        toggle(item->data(Qt::UserRole).toString().toStdString());
    });
    // Space and Enter toggle the window under the keyboard's cursor, as a
    // click does; Enter never reaches the sheet's default button.
    windows_->installEventFilter(this);
    layout->addWidget(windows_, 1);
    // Comes last because `rebuild` uses `showAll_`, `selected_` and `windows_`, which must exist
    // by then.
    rebuild();
}

// Gives null for an index outside the selected rows, so also for index 0 when nothing is selected.
// `rebuild` refills the pairs it reads, so ask again after a change instead of keeping the
// pointer.
QPushButton* CustomWindowPickerSheet::moveButton(int index, bool up) const {
    if (index < 0 || index >= int(moveButtons_.size())) return nullptr;
    return up ? moveButtons_[std::size_t(index)].first : moveButtons_[std::size_t(index)].second;
}

// The rows hold their width in a size hint and do not follow the dialog on their own. Without
// this, narrowing the sheet would push the arrows and marks at the right edge out of view.
void CustomWindowPickerSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitRows(selected_);
    fitRows(windows_);
}

void CustomWindowPickerSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    loadOptions();
}

// Runs at most once per sheet: the flag is set before the work starts and is not cleared, so
// hiding and showing the sheet again, or a load that finds nothing, starts no second one.
void CustomWindowPickerSheet::loadOptions() {
    if (loadStarted_) return;
    loadStarted_ = true;
    // The options are dropped if the sheet closes first.
    QPointer<CustomWindowPickerSheet> self(this);
    // The worker gets its own copy of the loader, so it reads no member of the sheet from another
    // thread.
    runOffGuiThread("custom window options read", this, [loader = loader_] { return loader(); },
                    [self](std::vector<WindowOptionEntity> options) {
                        // The result replaces the earlier options as a whole, even when it is
                        // empty. In that case the lower list empties, the button for showing all
                        // is disabled, and the chosen keys remain, marked as outdated.
                        self->options_ = std::move(options);
                        self->rebuild();
                        // Emitted after the redraw, so a listener already finds the rows of the
                        // new options in the lists.
                        emit self->optionsLoaded();
                    });
}

bool CustomWindowPickerSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windows_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem* item = windows_->currentItem())
                toggle(item->data(Qt::UserRole).toString().toStdString());
            // The key is consumed even when no row is current; otherwise it would travel on to the
            // dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The signal goes out last, so a listener that reads `selectionKeys()` or the lists sees the new
// state. There is no comparison with the old keys: an edit that changes nothing is still
// announced.
void CustomWindowPickerSheet::apply(std::vector<std::string> keys) {
    keys_ = WindowDisplaySelection::sanitizedIDs(keys);
    // The rows are laid over in place: the keyboard's place in the list stays.
    rebuild();
    emit selectionChanged(keys_);
}

void CustomWindowPickerSheet::toggle(const std::string& id) { apply(window_picker::toggled(keys_, id)); }

// Both ends of the move must lie inside the list, otherwise nothing happens and no signal goes
// out. With three keys, `move(0, -1)` aims at -1 and is refused, while `move(1, 1)` aims at 2 and
// goes through.
void CustomWindowPickerSheet::move(int index, int offset) {
    const int target = index + offset;
    if (index < 0 || target < 0 || index >= int(keys_.size()) || target >= int(keys_.size())) return;
    apply(window_picker::moved(keys_, index, offset));
}

// Hands over the current keys along with the offered ids, so the result can take account of the
// order already chosen. The ids follow the order of `options_`.
void CustomWindowPickerSheet::showAll() {
    std::vector<std::string> ids;
    for (const auto& option : options_) ids.push_back(option.id);
    apply(window_picker::showAll(keys_, ids));
}

void CustomWindowPickerSheet::rebuild() {
    // Should two options share an id, the later one supplies the title in the upper list.
    std::map<std::string, WindowOptionEntity> byID;
    for (const auto& option : options_) byID.insert_or_assign(option.id, option);
    showAll_->setEnabled(!options_.empty());

    // Both lists keep their rows while the same windows show: the row being
    // worked with keeps the focus and each list its scroll position.
    std::vector<in_place::ListItem> chosen;
    // A placeholder row for the empty choice. It has no flags, so it can be neither selected nor
    // activated, and it carries no id.
    if (keys_.empty())
        chosen.push_back({QStringLiteral("none"),
                          {{Qt::DisplayRole, tr("None selected")},
                           {Qt::ForegroundRole, QBrush(palette().color(QPalette::PlaceholderText))}},
                          Qt::NoItemFlags});
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const auto found = byID.find(keys_[i]);
        const WindowOptionEntity entry = found != byID.end() ? found->second : WindowOptionEntity::fallback(keys_[i]);
        const QString title = QString::fromStdString(entry.displayTitle());
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(10);
        auto* badge = positionBadge(int(i) + 1, row);
        h->addWidget(badge);
        // The label below is rich text, so titles and subtitles are escaped; a title with "<" in
        // it would otherwise be read as markup.
        QString subtitle = QString::fromStdString(entry.humanSubtitle()).toHtmlEscaped();
        if (found == byID.end())
            subtitle += QStringLiteral("&nbsp;&nbsp;<span style=\"color:%1\">%2</span>")
                            .arg(kit::styleSheetColor(kit::color(KitColor::accentSecondary, palette())), tr("Outdated"));
        auto* text = new QLabel(title.toHtmlEscaped() + QStringLiteral("<br>") + subtitle, row);
        text->setTextFormat(Qt::RichText);
        // The label's own wish for width is ignored, so a long title cannot push the arrows out of
        // the row.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(text, 1);
        auto* up = new QPushButton(QStringLiteral("▲"), row);
        auto* down = new QPushButton(QStringLiteral("▼"), row);
        up->setFixedWidth(28);
        down->setFixedWidth(28);
        up->setFlat(true);
        down->setFlat(true);
        up->setAccessibleName(tr("Move %1 up").arg(title));
        down->setAccessibleName(tr("Move %1 down").arg(title));
        up->setEnabled(i != 0);
        down->setEnabled(i + 1 != keys_.size());
        // The handlers hold the row's index as of this build, not its id. Any change of `keys_`
        // must therefore be followed by a rebuild, as `apply` does, or an arrow would move the
        // wrong window.
        const int place = int(i);
        in_place::on(up, &QPushButton::clicked, [this, place] { move(place, -1); });
        in_place::on(down, &QPushButton::clicked, [this, place] { move(place, 1); });
        h->addWidget(up);
        h->addWidget(down);
        // Read as drawn under its buttons: the title and what it is.
        QString spoken = title + QStringLiteral(", ") + QString::fromStdString(entry.humanSubtitle());
        if (found == byID.end()) spoken += QStringLiteral(", ") + tr("Outdated");
        chosen.push_back({QString::fromStdString(keys_[i]),
                          {{Qt::UserRole, QString::fromStdString(keys_[i])}, {Qt::AccessibleTextRole, spoken}},
                          Qt::ItemIsSelectable | Qt::ItemIsEnabled, row});
    }
    in_place::show(selected_, std::move(chosen));
    // The buttons are collected from the widgets the list holds after the call, not from the rows
    // made above, because the list can keep rows it already had.
    moveButtons_.clear();
    for (int i = 0; i < selected_->count(); ++i)
        if (QWidget* row = selected_->itemWidget(selected_->item(i))) {
            // Children come in the order they were created, and "up" is made before "down", so the
            // first of the pair is "up". Swapping their creation would swap what `moveButton`
            // returns.
            const auto buttons = row->findChildren<QPushButton*>();
            if (buttons.size() == 2) moveButtons_.push_back({buttons[0], buttons[1]});
        }

    std::vector<in_place::ListItem> all;
    for (const auto& option : options_) {
        const auto at = std::find(keys_.begin(), keys_.end(), option.id);
        const QString title = QString::fromStdString(option.displayTitle());
        auto* row = new QWidget;
        // Clicks pass through the row to the list, whose `itemClicked` does the toggling. The rows
        // of the upper list do not have this, since their arrows need the mouse.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(10);
        h->addWidget(new QLabel(title + QStringLiteral("\n") + QString::fromStdString(option.humanSubtitle()), row),
                     1);
        if (at != keys_.end()) h->addWidget(positionBadge(int(at - keys_.begin()) + 1, row));
        auto* mark = new QLabel(at != keys_.end() ? QStringLiteral("✔") : QStringLiteral("○"), row);
        mark->setStyleSheet(at != keys_.end() ? QStringLiteral("color: palette(highlight); font-size: 18px;")
                                              : QStringLiteral("color: palette(mid); font-size: 18px;"));
        h->addWidget(mark);
        // Besides the id, the item carries its place counted from one, or 0 when not chosen, in
        // `UserRole + 1`, and whether it is chosen in `UserRole + 2`. It is enabled but not
        // selectable: being chosen is shown by the mark, not by the list's selection.
        all.push_back({QString::fromStdString(option.id),
                       {{Qt::UserRole, QString::fromStdString(option.id)},
                        // Read as drawn: the title, its length, and whether it is shown where.
                        {Qt::AccessibleTextRole,
                         (at != keys_.end() ? tr("%1, %2, selection %3")
                                                  .arg(title, QString::fromStdString(option.humanSubtitle()))
                                                  .arg(int(at - keys_.begin()) + 1)
                                            : tr("%1, %2, not selected")
                                                  .arg(title, QString::fromStdString(option.humanSubtitle())))},
                        // The canonical title renames the window: the
                        // provider's own wording stays at hand.
                        {Qt::ToolTipRole, QString::fromStdString(option.providerDisclosure())},
                        {Qt::AccessibleDescriptionRole, QString::fromStdString(option.providerDisclosure())},
                        {Qt::UserRole + 1, at != keys_.end() ? int(at - keys_.begin()) + 1 : 0},
                        {Qt::UserRole + 2, at != keys_.end()}},
                       Qt::ItemIsEnabled, row});
    }
    in_place::show(windows_, std::move(all));
    // New rows take the viewport's width, which the scroll bar the rows
    // brought has narrowed: no mark under the bar.
    fitRows(selected_);
    fitRows(windows_);
}

}  // namespace corvane

#include "moc_CustomWindowPickerSheet.cpp"
