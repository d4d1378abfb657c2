/*
 * A live widget's layout and free children are brought in line with those of its draft, starting
 * at Pass::children. Pass::layout compares two layouts item by item and updates in place while
 * keys and positions agree; otherwise Pass::restructure empties the live layout and refills it
 * from kept live parts and draft parts. A false result means that the live side cannot follow and
 * is passed up to the caller. In a dry pass layout records the difference in differs_ and returns
 * before restructure is reached.
 */
#include "shared/kitwidgets/InPlacePass.h"

// Layouts: a kept layout takes its draft's spacing, margins and stretches;
// one whose items changed takes them in the draft's order, keeping the
// widgets of the same keys.

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>

#include <algorithm>
#include <map>
#include <typeinfo>

namespace corvane::in_place::detail {

namespace {

// Whether a live layout can follow a draft layout whatever their items.
bool followsAnyShape(QLayout* l, QLayout* d) {
    // Box and grid are the two kinds that restructure can refill. The exact type must agree too,
    // so a QHBoxLayout does not follow a QVBoxLayout.
    return typeid(*l) == typeid(*d) && (qobject_cast<QBoxLayout*>(l) || qobject_cast<QGridLayout*>(l));
}

}  // namespace

// ---- children ----

bool Pass::children(QWidget* live, QWidget* draft) {
    // Nothing below such a widget is handled here, so there is nothing that could fail.
    if (!walksChildren(live)) return true;
    QLayout* ll = live->layout();
    QLayout* dl = draft->layout();
    // A layout on one side only cannot be matched item by item.
    if (bool(ll) != bool(dl)) return false;
    if (ll && !layout(ll, dl)) return false;
    return freeChildrenFollow(live, draft);
}

bool Pass::freeChildrenFollow(QWidget* live, QWidget* draft) {
    const auto lc = freeChildren(live), dc = freeChildren(draft);
    if (lc.empty() && dc.empty()) return true;
    // Number, keys and order must all agree, since free children have no layout items by which
    // they could be placed again.
    if (orderedKeys(lc) != orderedKeys(dc)) return false;
    for (std::size_t i = 0; i < lc.size(); ++i) {
        QWidget* l = lc[i];
        QWidget* d = dc[i];
        widget(l, d, [l, live](QWidget* replacement) {
            // The geometry comes from the live child that is replaced, not from the draft. It is
            // set after setParent, because that call moves a widget to the origin of its new
            // parent.
            const QRect geometry = l->geometry();
            replacement->setParent(live);
            replacement->setGeometry(geometry);
        });
    }
    return true;
}

namespace {

// A snapshot of one layout entry. The item pointer is borrowed and is valid only while the layout
// still holds that item. Box layouts leave the row and column fields at their defaults, as their
// order in the vector is their place.
struct Item {
    QLayoutItem* item = nullptr;
    QString key;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    int stretch = 0;
};

// Keys each entry by kind, then numbers the repeats: a button keyed "ok" followed by two spacers
// gives "wk:ok#0", "s#0" and "s#1". A nested layout is known by its class alone, so changes to its
// content do not alter its key.
std::vector<Item> itemsOf(QLayout* layout) {
    std::vector<Item> out;
    std::map<QString, int> seen;
    auto* box = qobject_cast<QBoxLayout*>(layout);
    auto* grid = qobject_cast<QGridLayout*>(layout);
    auto* form = qobject_cast<QFormLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        Item it;
        it.item = layout->itemAt(i);
        QString base;
        if (QWidget* w = it.item->widget())
            base = QStringLiteral("w") + baseKey(w);
        else if (QLayout* l = it.item->layout())
            base = QStringLiteral("l") + QString::fromLatin1(typeid(*l).name());
        else if (it.item->spacerItem())
            base = QStringLiteral("s");
        else
            base = QStringLiteral("?");
        it.key = base + QLatin1Char('#') + QString::number(seen[base]++);
        if (box) it.stretch = box->stretch(i);
        if (grid) grid->getItemPosition(i, &it.row, &it.column, &it.rowSpan, &it.columnSpan);
        if (form) {
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &it.row, &role);
            // The role stands in for a column, so that label and field of one form row have
            // different places.
            it.column = int(role);
        }
        out.push_back(it);
    }
    return out;
}

// Stretch is not compared, because a changed stretch can be set without moving an item.
bool samePlaces(const std::vector<Item>& a, const std::vector<Item>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].row != b[i].row || a[i].column != b[i].column ||
            a[i].rowSpan != b[i].rowSpan || a[i].columnSpan != b[i].columnSpan)
            return false;
    return true;
}

}  // namespace

// The casts of d are unchecked; they hold because layout has already compared the exact types of
// both.
void Pass::layoutProperties(QLayout* l, QLayout* d) {
    {
        const QMargins lm = l->contentsMargins(), dm = d->contentsMargins();
        sync(lm, dm, [&](QMargins v) { l->setContentsMargins(v); });
    }
    sync(l->sizeConstraint(), d->sizeConstraint(), [&](QLayout::SizeConstraint v) { l->setSizeConstraint(v); });
    sync(l->alignment(), d->alignment(), [&](Qt::Alignment v) { l->setAlignment(v); });
    if (auto* lb = qobject_cast<QBoxLayout*>(l)) {
        auto* db = static_cast<QBoxLayout*>(d);
        sync(lb->spacing(), db->spacing(), [&](int v) { lb->setSpacing(v); });
        // A layout marked as owning its state keeps the direction it has now; its other properties
        // still follow the draft.
        if (!ownsState(l)) sync(lb->direction(), db->direction(), [&](QBoxLayout::Direction v) { lb->setDirection(v); });
    }
    if (auto* lg = qobject_cast<QGridLayout*>(l)) {
        auto* dg = static_cast<QGridLayout*>(d);
        sync(lg->horizontalSpacing(), dg->horizontalSpacing(), [&](int v) { lg->setHorizontalSpacing(v); });
        sync(lg->verticalSpacing(), dg->verticalSpacing(), [&](int v) { lg->setVerticalSpacing(v); });
        // Goes up to the larger count, and a row missing on one side reads as 0. With 4 live rows
        // and 2 in the draft, rows 2 and 3 are set back to 0, so old stretches and minimum heights
        // do not linger.
        const int rows = std::max(lg->rowCount(), dg->rowCount());
        const int cols = std::max(lg->columnCount(), dg->columnCount());
        auto at = [](int n, int i, auto get) { return i < n ? get(i) : 0; };
        for (int r = 0; r < rows; ++r) {
            sync(at(lg->rowCount(), r, [&](int i) { return lg->rowStretch(i); }),
                 at(dg->rowCount(), r, [&](int i) { return dg->rowStretch(i); }),
                 [&](int v) { lg->setRowStretch(r, v); });
            sync(at(lg->rowCount(), r, [&](int i) { return lg->rowMinimumHeight(i); }),
                 at(dg->rowCount(), r, [&](int i) { return dg->rowMinimumHeight(i); }),
                 [&](int v) { lg->setRowMinimumHeight(r, v); });
        }
        for (int c = 0; c < cols; ++c) {
            sync(at(lg->columnCount(), c, [&](int i) { return lg->columnStretch(i); }),
                 at(dg->columnCount(), c, [&](int i) { return dg->columnStretch(i); }),
                 [&](int v) { lg->setColumnStretch(c, v); });
            sync(at(lg->columnCount(), c, [&](int i) { return lg->columnMinimumWidth(i); }),
                 at(dg->columnCount(), c, [&](int i) { return dg->columnMinimumWidth(i); }),
                 [&](int v) { lg->setColumnMinimumWidth(c, v); });
        }
    }
    if (auto* lf = qobject_cast<QFormLayout*>(l)) {
        auto* df = static_cast<QFormLayout*>(d);
        sync(lf->horizontalSpacing(), df->horizontalSpacing(), [&](int v) { lf->setHorizontalSpacing(v); });
        sync(lf->verticalSpacing(), df->verticalSpacing(), [&](int v) { lf->setVerticalSpacing(v); });
        sync(lf->labelAlignment(), df->labelAlignment(), [&](Qt::Alignment v) { lf->setLabelAlignment(v); });
        sync(lf->formAlignment(), df->formAlignment(), [&](Qt::Alignment v) { lf->setFormAlignment(v); });
        sync(lf->fieldGrowthPolicy(), df->fieldGrowthPolicy(),
             [&](QFormLayout::FieldGrowthPolicy v) { lf->setFieldGrowthPolicy(v); });
        sync(lf->rowWrapPolicy(), df->rowWrapPolicy(), [&](QFormLayout::RowWrapPolicy v) { lf->setRowWrapPolicy(v); });
    }
}

// False means that l cannot become d and its owner has to deal with it. When figuresOnly() holds,
// margins, alignments, stretches and spacers are passed over, but the items are still compared and
// the widgets visited.
bool Pass::layout(QLayout* l, QLayout* d) {
    if (typeid(*l) != typeid(*d)) return false;
    if (!figuresOnly()) layoutProperties(l, d);
    const auto li = itemsOf(l), di = itemsOf(d);
    if (!samePlaces(li, di)) {
        differs_ = true;
        if (dry()) return true;
        return restructure(l, d);
    }
    for (std::size_t i = 0; i < li.size(); ++i) {
        QLayoutItem* a = li[i].item;
        QLayoutItem* b = di[i].item;
        if (QWidget* lw = a->widget()) {
            QWidget* dw = b->widget();
            // Read before widget() runs, because an exchange may move dw out of the draft layout,
            // and b may go with it.
            const Qt::Alignment alignment = b->alignment();
            // replaceWidget returns the old layout item to the caller, so it has to be deleted
            // here.
            QWidget* now = widget(lw, dw, [l, lw](QWidget* replacement) { delete l->replaceWidget(lw, replacement); });
            // The item is fetched again by index, since after an exchange the pointer a is no
            // longer valid.
            if (!figuresOnly() && now && l->itemAt(int(i)) && l->itemAt(int(i))->widget() == now)
                sync(l->itemAt(int(i))->alignment(), alignment, [&](Qt::Alignment v) { l->setAlignment(now, v); });
        } else if (QLayout* ll = a->layout()) {
            // The keys already guarantee the same class, so false comes from a nested layout that
            // cannot be refilled, such as a form with other rows. This layout is then refilled and
            // takes the draft's inner layout whole.
            if (!layout(ll, b->layout())) {
                differs_ = true;
                if (dry()) return true;
                return restructure(l, d);
            }
            if (!figuresOnly()) sync(ll->alignment(), b->layout()->alignment(), [&](Qt::Alignment v) { ll->setAlignment(v); });
        } else if (QSpacerItem* ls = a->spacerItem()) {
            QSpacerItem* ds = b->spacerItem();
            if (!figuresOnly() && (ls->sizeHint() != ds->sizeHint() || ls->sizePolicy() != ds->sizePolicy())) {
                differs_ = true;
                if (!dry()) {
                    ls->changeSize(ds->sizeHint().width(), ds->sizeHint().height(), ds->sizePolicy().horizontalPolicy(),
                                   ds->sizePolicy().verticalPolicy());
                    // changeSize does not tell the layout about the new size, so the cached one
                    // would stay in use.
                    l->invalidate();
                    changedThis_ = true;
                }
            }
        }
        if (auto* lb = qobject_cast<QBoxLayout*>(l); lb && !figuresOnly())
            sync(li[i].stretch, di[i].stretch, [&](int v) { lb->setStretch(int(i), v); });
    }
    return true;
}

namespace {

// The widgets are collected first, so that retire does not run while the layout is being walked.
void retireLayout(Pass& pass, QLayout* layout) {
    std::vector<QWidget*> widgets;
    collectLayoutWidgets(layout, widgets);
    for (QWidget* w : widgets) pass.retire(w);
}

}  // namespace

// Decides for each draft item what will stand in its place, retires live parts that are left over,
// empties the layout and fills it again. Live a, b, c against draft c, a, d keeps c and a, takes d
// from the draft and retires b.
bool Pass::restructure(QLayout* l, QLayout* d) {
    auto* box = qobject_cast<QBoxLayout*>(l);
    auto* grid = qobject_cast<QGridLayout*>(l);
    if (!box && !grid) return false;  // a form or another kind: its owner is exchanged
    ++outcome.changed;
    structural_ = true;
    const auto li = itemsOf(l), di = itemsOf(d);
    std::map<QString, const Item*> byKey;
    // Points into li, which must stay unchanged while the map is in use.
    for (const auto& it : li) byKey[it.key] = &it;
    // What will stand at one place of the new order: a widget, a layout or a spacer. The place
    // points into di and supplies position and stretch.
    struct Final {
        QWidget* widget = nullptr;
        QLayout* layout = nullptr;
        QSpacerItem* spacer = nullptr;
        Qt::Alignment alignment;
        const Item* place = nullptr;
    };
    std::vector<Final> final;
    std::vector<QLayoutItem*> usedLive;
    for (const auto& dItem : di) {
        Final f;
        f.place = &dItem;
        // Taken now, as the draft item may disappear once its widget is moved.
        f.alignment = dItem.item->alignment();
        const auto match = byKey.find(dItem.key);
        const Item* lItem = match == byKey.end() ? nullptr : match->second;
        if (QWidget* dw = dItem.item->widget()) {
            if (lItem) {
                usedLive.push_back(lItem->item);
                QWidget* lw = lItem->item->widget();
                // Exchanged parts go in with the others below.
                QWidget* now = widget(lw, dw, [l, lw](QWidget* replacement) { delete l->replaceWidget(lw, replacement); });
                f.widget = now;
            } else {
                QWidget* target = lastingTarget(dw);
                f.widget = target ? target : dw;
                ++outcome.added;
            }
        } else if (QLayout* dl = dItem.item->layout()) {
            if (lItem && followsAnyShape(lItem->item->layout(), dl)) {
                if (layout(lItem->item->layout(), dl)) {
                    // Noted only after the inner layout has followed; otherwise its widgets are
                    // retired below and the draft's layout is used.
                    usedLive.push_back(lItem->item);
                    f.layout = lItem->item->layout();
                }
            }
            if (!f.layout) {
                // Taken out of the draft first, so that the draft no longer owns it.
                d->takeAt(d->indexOf(dl));
                f.layout = dl;
            }
        } else if (QSpacerItem* ds = dItem.item->spacerItem()) {
            // Spacers are made anew, because the live ones are deleted when the layout is emptied.
            f.spacer = new QSpacerItem(ds->sizeHint().width(), ds->sizeHint().height(), ds->sizePolicy().horizontalPolicy(),
                                       ds->sizePolicy().verticalPolicy());
        }
        final.push_back(f);
    }
    // The live items that are not in the draft any more.
    for (const auto& it : li) {
        // This test has to come first: an item whose widget was exchanged above is already
        // deleted, and only its address may be compared.
        if (std::find(usedLive.begin(), usedLive.end(), it.item) != usedLive.end()) continue;
        if (QWidget* w = it.item->widget()) {
            bool stays = false;
            for (const auto& f : final) stays = stays || f.widget == w;
            if (!stays) retire(w);
        } else if (QLayout* inner = it.item->layout()) {
            retireLayout(*this, inner);
        }
    }
    // Out with every item, in again in the draft's order.
    std::vector<QLayout*> keptLayouts;
    // The loop below needs these to tell the layouts that come back from those that go.
    for (const auto& f : final)
        if (f.layout) keptLayouts.push_back(f.layout);
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            // An inner layout is its own item, so deleting the item would destroy a layout that is
            // to be used again.
            if (std::find(keptLayouts.begin(), keptLayouts.end(), inner) == keptLayouts.end()) inner->deleteLater();
            continue;
        }
        delete item;  // a widget's item (the widget stays) or a spacer
    }
    for (std::size_t i = 0; i < final.size(); ++i) {
        const Final& f = final[i];
        const Item& p = *f.place;
        if (f.widget) {
            // A draft widget may still have an item in its former layout; without this, two
            // layouts would manage it.
            detach(f.widget);
            if (box) box->insertWidget(int(i), f.widget, p.stretch, f.alignment);
            if (grid) grid->addWidget(f.widget, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
            showMovedIn(f.widget);
        } else if (f.layout) {
            // Qt refuses to add a layout that still has a parent, so both the item and the parent
            // link go first.
            if (f.layout->parent()) {
                if (auto* owner = qobject_cast<QLayout*>(f.layout->parent())) owner->removeItem(f.layout);
                f.layout->setParent(nullptr);
            }
            if (box) box->insertLayout(int(i), f.layout, p.stretch);
            if (grid) grid->addLayout(f.layout, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
            // insertLayout takes no alignment, unlike insertWidget, so it is set once the layout
            // is in.
            if (box) box->setAlignment(f.layout, f.alignment);
            std::vector<QWidget*> inner;
            collectLayoutWidgets(f.layout, inner);
            for (QWidget* w : inner) showMovedIn(w);
        } else if (f.spacer) {
            if (box) {
                // insertItem has no stretch argument either.
                box->insertItem(int(i), f.spacer);
                box->setStretch(int(i), p.stretch);
            }
            if (grid) grid->addItem(f.spacer, p.row, p.column, p.rowSpan, p.columnSpan, f.alignment);
        }
    }
    if (grid) layoutProperties(l, d);  // stretches of rows and columns that only now exist
    l->invalidate();
    return true;
}

}  // namespace corvane::in_place::detail
