/*
 * Two kinds of list are updated row by row: Pass::itemView copies a draft view and its model into
 * the live one, and show brings a QListWidget in line with a vector of ListItem. Both move a
 * cursor through the live rows in the wanted order: rows no longer wanted go, a row with the right
 * key is patched, and anything else is inserted. A row is never moved, so one that changes its
 * place is inserted again and its old copy removed. Both note the top row beforehand and shift the
 * scroll bar afterwards by as much as that row has moved.
 */
#include "shared/kitwidgets/InPlacePass.h"

// Lists and tables: rows found again by their texts and values or by the
// keys a screen gives them, the selection and the rows in view kept.

#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <array>
#include <map>

namespace corvane::in_place::detail {

// A key joins the display text and user value of all columns and ends in a count of equal rows, so
// no two rows share one. The separators keep cells apart: "ab", "c" and "a", "bc" would otherwise
// read the same. Other roles are not part of the key; patchRow deals with them.
std::vector<QString> rowKeys(const QStandardItemModel* model) {
    std::vector<QString> keys;
    std::map<QString, int> seen;
    for (int r = 0; r < model->rowCount(); ++r) {
        QString key;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            key += i.data(Qt::DisplayRole).toString() + QChar(0x1f) + i.data(Qt::UserRole).toString() + QChar(0x1e);
        }
        keys.push_back(key + QString::number(seen[key]++));
    }
    return keys;
}

// Returns false when the live view cannot follow: the column counts differ, or a model of another
// kind holds different data. The view's own settings have been synced by then.
bool Pass::itemView(QAbstractItemView* l, QAbstractItemView* d) {
    sync(l->selectionMode(), d->selectionMode(), [&](QAbstractItemView::SelectionMode v) { l->setSelectionMode(v); });
    sync(l->selectionBehavior(), d->selectionBehavior(),
         [&](QAbstractItemView::SelectionBehavior v) { l->setSelectionBehavior(v); });
    sync(l->editTriggers(), d->editTriggers(), [&](QAbstractItemView::EditTriggers v) { l->setEditTriggers(v); });
    sync(l->alternatingRowColors(), d->alternatingRowColors(), [&](bool v) { l->setAlternatingRowColors(v); });
    sync(l->textElideMode(), d->textElideMode(), [&](Qt::TextElideMode v) { l->setTextElideMode(v); });
    sync(l->verticalScrollMode(), d->verticalScrollMode(),
         [&](QAbstractItemView::ScrollMode v) { l->setVerticalScrollMode(v); });
    sync(l->horizontalScrollMode(), d->horizontalScrollMode(),
         [&](QAbstractItemView::ScrollMode v) { l->setHorizontalScrollMode(v); });
    auto* lt = qobject_cast<QTableView*>(l);
    auto* dt = qobject_cast<QTableView*>(d);
    if (lt) {
        sync(lt->showGrid(), dt->showGrid(), [&](bool v) { lt->setShowGrid(v); });
        sync(lt->wordWrap(), dt->wordWrap(), [&](bool v) { lt->setWordWrap(v); });
        for (auto [lh, dh] : {std::pair(lt->horizontalHeader(), dt->horizontalHeader()),
                              std::pair(lt->verticalHeader(), dt->verticalHeader())}) {
            sync(lh->isHidden(), dh->isHidden(), [&](bool v) { lh->setHidden(v); });
            sync(lh->stretchLastSection(), dh->stretchLastSection(), [&](bool v) { lh->setStretchLastSection(v); });
        }
    }
    auto* lm = qobject_cast<QStandardItemModel*>(l->model());
    auto* dm = qobject_cast<QStandardItemModel*>(d->model());
    if (!lm || !dm) {
        // Another kind of model: the same only while every text is.
        if (!l->model() || !d->model()) return bool(l->model()) == bool(d->model());
        auto* a = l->model();
        auto* b = d->model();
        if (a->rowCount() != b->rowCount() || a->columnCount() != b->columnCount()) return false;
        for (int r = 0; r < a->rowCount(); ++r)
            for (int c = 0; c < a->columnCount(); ++c)
                if (a->index(r, c).data() != b->index(r, c).data()) return false;
        return true;
    }
    if (lm->columnCount() != dm->columnCount()) return false;
    // Comes after the column check, so each section index exists in both headers.
    if (lt && dt) {
        for (int c = 0; c < dm->columnCount(); ++c)
            sync(lt->horizontalHeader()->sectionResizeMode(c), dt->horizontalHeader()->sectionResizeMode(c),
                 [&](QHeaderView::ResizeMode v) { lt->horizontalHeader()->setSectionResizeMode(c, v); });
    }
    const auto lk = rowKeys(lm), dk = rowKeys(dm);
    // Brings one live row to the data and flags of a draft row, cell by cell. Cells that already
    // agree are not written, so they cause no change signals.
    auto patchRow = [&](int lr, int dr) {
        for (int c = 0; c < dm->columnCount(); ++c) {
            const QModelIndex li = lm->index(lr, c), di = dm->index(dr, c);
            const auto ld = lm->itemData(li), dd = dm->itemData(di);
            const auto lf = lm->flags(li), df = dm->flags(di);
            if (ld == dd && lf == df) continue;
            differs_ = true;
            if (dry()) continue;
            QStandardItem* item = lm->itemFromIndex(li);
            if (!item) {
                // The draft's item belongs to the draft's model, so a clone goes in; a cell
                // without an item gets an empty one.
                lm->setItem(lr, c, dm->item(dr, c) ? dm->item(dr, c)->clone() : new QStandardItem);
            } else {
                // Roles that the draft lacks are cleared, since copying its roles alone would
                // leave the old values behind.
                for (auto it = ld.begin(); it != ld.end(); ++it)
                    if (!dd.contains(it.key())) item->setData(QVariant(), it.key());
                for (auto it = dd.begin(); it != dd.end(); ++it)
                    if (ld.value(it.key()) != it.value()) item->setData(it.value(), it.key());
                if (lf != df) item->setFlags(df);
            }
            changedThis_ = true;
        }
    };
    // Same rows in the same order: only roles outside the key and flags can differ, so no row is
    // inserted or removed.
    if (lk == dk) {
        for (int r = 0; r < dm->rowCount(); ++r) patchRow(r, r);
    } else {
        differs_ = true;
        if (dry()) return true;
        changedThis_ = true;
        // Where the person is reading: the first row shown, and how far down it sits.
        auto* bar = l->verticalScrollBar();
        // A list at its very top is left there, so rows that arrive above the old first row come
        // into view.
        const bool scrolled = bar->value() > 0;
        const QModelIndex top = l->indexAt(QPoint(1, 1));
        QString topKey;
        int topY = 0;
        if (scrolled && top.isValid() && top.row() < int(lk.size())) {
            topKey = lk[std::size_t(top.row())];
            topY = l->visualRect(top).top();
        }
        // Counts the draft rows still to be placed for each key.
        std::map<QString, int> wanted;
        for (const auto& k : dk) ++wanted[k];
        int j = 0;
        // Mirrors the keys of the model row by row through each removal and insertion. Calling
        // rowKeys again midway would renumber equal rows and break the match. Example: with live
        // a, b, c and draft b, d, c, a is removed, b patched, d inserted at 1 and c patched.
        std::vector<QString> live = lk;
        for (std::size_t i = 0; i < dk.size(); ++i) {
            // Rows that are not in the draft at all go.
            while (j < int(live.size()) && wanted[live[std::size_t(j)]] == 0) {
                lm->removeRow(j);
                live.erase(live.begin() + j);
            }
            if (j < int(live.size()) && live[std::size_t(j)] == dk[i]) {
                patchRow(j, int(i));
            } else {
                QList<QStandardItem*> row;
                for (int c = 0; c < dm->columnCount(); ++c)
                    row << (dm->item(int(i), c) ? dm->item(int(i), c)->clone() : new QStandardItem);
                // The model takes ownership of the cloned items.
                lm->insertRow(j, row);
                live.insert(live.begin() + j, dk[i]);
            }
            // The key is now used up, so an old copy further down counts as unwanted. For live a,
            // b and draft b, a, a new b goes in front, a is kept and the old b is removed at the
            // end.
            --wanted[dk[i]];
            ++j;
        }
        while (lm->rowCount() > int(dk.size())) lm->removeRow(lm->rowCount() - 1);
        // Nothing is done if the noted row is gone. Per item, the bar counts rows: a top row that
        // went from 5 to 7 moves it by 2. Per pixel, it moves by the distance between the row's
        // old and present top edge.
        if (!topKey.isEmpty()) {
            const auto now = rowKeys(lm);
            for (std::size_t r = 0; r < now.size(); ++r)
                if (now[r] == topKey) {
                    const QModelIndex at = lm->index(int(r), 0);
                    if (l->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                        bar->setValue(bar->value() + int(r) - top.row());
                    else
                        bar->setValue(bar->value() + l->visualRect(at).top() - topY);
                    break;
                }
        }
    }
    if (lt && dt) {
        auto spans = [](QTableView* v, int rows, int cols) {
            std::vector<std::array<int, 4>> out;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (v->rowSpan(r, c) > 1 || v->columnSpan(r, c) > 1)
                        out.push_back({r, c, v->rowSpan(r, c), v->columnSpan(r, c)});
            return out;
        };
        const int rows = dm->rowCount(), cols = dm->columnCount();
        const auto ls = spans(lt, std::min(rows, lm->rowCount()), cols);
        const auto ds = spans(dt, rows, cols);
        if (ls != ds) {
            differs_ = true;
            if (!dry()) {
                lt->clearSpans();
                for (const auto& s : ds) lt->setSpan(s[0], s[1], s[2], s[3]);
                changedThis_ = true;
            }
        }
        // Comes after the rows are in place, so that inserted rows get the draft's heights as
        // well.
        for (int r = 0; r < std::min(rows, lm->rowCount()); ++r)
            sync(lt->rowHeight(r), dt->rowHeight(r), [&](int v) { lt->setRowHeight(r, v); });
    }
    return true;
}

}  // namespace corvane::in_place::detail

namespace corvane::in_place {

using namespace detail;

// Keys may repeat here, as the counts in wanted allow for it: with two entries "x" and three live
// rows "x", two are patched and the third is removed. The key is stored on the item under keyRole;
// an item without it reads as an empty key and goes unless an entry has an empty key too.
Outcome show(QListWidget* list, std::vector<ListItem> items) {
    constexpr int keyRole = Qt::UserRole + 0x7c0;
    Outcome outcome;
    auto keyOf = [&](int row) { return list->item(row)->data(keyRole).toString(); };
    // Where the person is reading: the first item in view, and how far down it sits.
    auto* bar = list->verticalScrollBar();
    QString topKey;
    int topY = 0, topRow = 0;
    if (bar->value() > 0)
        if (QListWidgetItem* top = list->itemAt(QPoint(1, 1))) {
            topKey = top->data(keyRole).toString();
            topY = list->visualItemRect(top).top();
            topRow = list->row(top);
        }
    // Writes only what differs. Roles not named in wanted.data stay as they are, and a fresh item
    // is not counted as changed because the caller counts it as added.
    auto fill = [&](QListWidgetItem* item, ListItem& wanted, bool fresh) {
        for (auto it = wanted.data.begin(); it != wanted.data.end(); ++it)
            if (item->data(it.key()) != it.value()) {
                item->setData(it.key(), it.value());
                if (!fresh) ++outcome.changed;
            }
        if (item->flags() != wanted.flags) item->setFlags(wanted.flags);
        if (!wanted.widget) return;
        const QSize hint(list->viewport()->width(), wanted.widget->sizeHint().height());
        if (item->sizeHint() != hint) item->setSizeHint(hint);
        QWidget* shown = list->itemWidget(item);
        if (!shown) {
            // The list takes ownership of the widget here.
            list->setItemWidget(item, wanted.widget);
            ++outcome.added;
            return;
        }
        // The row already has a widget, so that one is kept and the new one serves as its draft;
        // the counts are added to those of the list.
        Outcome row;
        show(shown, wanted.widget, &row);
        outcome.changed += row.changed;
        outcome.added += row.added;
        outcome.removed += row.removed;
    };
    std::map<QString, int> wanted;
    for (const auto& i : items) ++wanted[i.key];
    // The focus inside a row that goes is handed to the row of its key that comes.
    QString focusKey;
    Place focusPlace;
    // Has to run before any row is removed, while the focused widget still exists. The place is
    // captured relative to the row's widget, so it can be applied to another widget drawn for the
    // same key.
    if (QWidget* focus = QApplication::focusWidget())
        for (int r = 0; r < list->count(); ++r)
            if (QWidget* w = list->itemWidget(list->item(r)); w && w->isAncestorOf(focus)) {
                focusKey = keyOf(r);
                focusPlace = capture(w);
            }
    QWidget* refocus = nullptr;
    int row = 0;
    for (auto& entry : items) {
        // The cursor stays where it is, since the next item slides into this row. takeItem gives
        // up ownership, hence the delete.
        while (row < list->count() && wanted[keyOf(row)] == 0) {
            delete list->takeItem(row);
            ++outcome.removed;
        }
        if (row < list->count() && keyOf(row) == entry.key) {
            fill(list->item(row), entry, false);
        } else {
            auto* item = new QListWidgetItem;
            item->setData(keyRole, entry.key);
            list->insertItem(row, item);
            ++outcome.added;
            QWidget* drawn = entry.widget;
            fill(item, entry, true);
            // Only a newly inserted row needs this; a row patched in place still has its own
            // widget.
            if (drawn && entry.key == focusKey && !focusPlace.focus.isEmpty()) refocus = drawn;
        }
        --wanted[entry.key];
        ++row;
    }
    // What lies beyond the last entry are old copies of rows that were inserted again further up,
    // or surplus repeats.
    while (list->count() > row) {
        delete list->takeItem(row);
        ++outcome.removed;
    }
    // Waits until the old rows are gone, because deleting the widget that has the focus would take
    // it away again.
    if (refocus) restoreFocus(refocus, focusPlace);
    // When nothing was counted as changed, the scroll bar is not touched.
    if (!topKey.isEmpty() && outcome.any())
        for (int r = 0; r < list->count(); ++r)
            if (keyOf(r) == topKey) {
                // Lays the items out at once, so that the rectangles and the bar's range below
                // belong to the new rows.
                list->doItemsLayout();
                if (list->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
                    bar->setValue(bar->value() + r - topRow);
                else
                    bar->setValue(bar->value() + list->visualItemRect(list->item(r)).top() - topY);
                break;
            }
    return outcome;
}

}  // namespace corvane::in_place
