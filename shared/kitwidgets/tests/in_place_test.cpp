// Drafts laid over live widgets: what is kept, what changes, what goes, and
// the person's place (focus, Tab order, scroll position, table selection, an
// open menu, typed text) across it; offscreen.

#include "shared/kitwidgets/InPlace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/kitwidgets/SettingsKit.h"
#include "shared/kitwidgets/tests/kit_widgets_test_support.h"
#include "testing/keeps_place.h"
#include "testing/widget_creations.h"

namespace corvane {
namespace {

using in_place::Outcome;

// The id serves as the key of the card, through its object name, and as its title text. Two drafts
// with the same id therefore mean the same card, while the figure may differ between them.
struct Card {
    QString id;
    QString figure;
};

// A page of cards, each a title, a figure and a button, built afresh each time.
QWidget* page(const std::vector<Card>& cards, const QString& heading = QStringLiteral("Usage")) {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("page"));
    auto* v = new QVBoxLayout(root);
    auto* title = new QLabel(heading);
    title->setObjectName(QStringLiteral("heading"));
    v->addWidget(title);
    for (const auto& c : cards) {
        auto* card = new QFrame;
        // The card's name is unique on the page, but "figure" and "open" below repeat in each
        // card. They identify a child within its card, not on the page, which is why lookups in
        // these tests go through find.
        card->setObjectName(QStringLiteral("card-") + c.id);
        auto* h = new QHBoxLayout(card);
        h->addWidget(new QLabel(c.id));
        auto* figure = new QLabel(c.figure);
        figure->setObjectName(QStringLiteral("figure"));
        h->addWidget(figure, 1);
        auto* button = new QPushButton(QStringLiteral("Open ") + c.id);
        button->setObjectName(QStringLiteral("open"));
        h->addWidget(button);
        v->addWidget(card);
    }
    v->addStretch(1);
    return root;
}

// The next control Tab reaches.
QWidget* nextStop(QWidget* w) {
    // The focus chain is a ring through every widget of the window, so the walk ends when it comes
    // back to w. Labels, hidden widgets and disabled ones are in the ring too and have to be
    // skipped. The result is nullptr when no other widget can take Tab.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisible() && n->isEnabled()) return n;
    return nullptr;
}

// Looks the child up in two steps, card first, because the child names repeat from card to card. A
// card that is not on the page gives nullptr, as does a child of another type than T.
template <class T = QWidget>
T* find(QWidget* root, const QString& card, const QString& child) {
    auto* c = root->findChild<QWidget*>(QStringLiteral("card-") + card);
    return c ? c->findChild<T*>(child) : nullptr;
}

// A window that shows drafts in a slot of its layout.
struct Host {
    // The window is declared before the layout because the layout's initialiser is built on it.
    // The content is a QPointer that starts null, is filled by the first show, and would read as
    // null if the page were ever deleted.
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    QPointer<QWidget> content;

    // The first page goes in by the same call as the later drafts, with nothing yet to lay it
    // over. The window has to be shown and active before a test checks focus, since
    // QApplication::focusWidget reports a widget of the active window.
    explicit Host(QWidget* first) {
        window.resize(400, 600);
        show(first);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Shows the draft in slot 0 of the window's layout. The caller gives the draft up here: tests
    // read what is on screen through content afterwards, not through the pointer they passed.
    Outcome show(QWidget* draft) { return in_place::show(content, layout, 0, draft); }
};

// Lays two drafts over the same page, one equal and one with a single new figure, and compares
// widget pointers to show that nothing was made again.
TEST(InPlaceTest, TheSameFiguresChangeNothingAndNewOnesChangeOnlyTheirLabels) {
    kit_test::App app;
    Host s(page({{"a", "10%"}, {"b", "20%"}}));
    QWidget* root = s.content;
    QLabel* figureB = find<QLabel>(root, "b", "figure");
    auto* openB = find<QPushButton>(root, "b", "open");
    openB->setFocus(Qt::TabFocusReason);
    // The list holds pointers in child order, so an equal list later means that no widget was
    // added, dropped, exchanged or reordered under the root.
    const auto before = root->findChildren<QWidget*>();

    const Outcome same = s.show(page({{"a", "10%"}, {"b", "20%"}}));
    EXPECT_FALSE(same.any());
    EXPECT_EQ(root->findChildren<QWidget*>(), before);

    const Outcome changed = s.show(page({{"a", "10%"}, {"b", "35%"}}));
    // Going from 20% to 35% touches one label, the figure of card b. Card a, the titles and the
    // buttons match the draft and are not counted.
    EXPECT_EQ(changed.changed, 1);
    EXPECT_EQ(changed.added, 0);
    EXPECT_EQ(changed.removed, 0);
    EXPECT_EQ(s.content.data(), root);
    EXPECT_EQ(find<QLabel>(root, "b", "figure"), figureB);
    EXPECT_EQ(figureB->text(), QStringLiteral("35%"));
    // The focus stays on the very same button, which a rebuilt page could not offer even if it
    // looked identical.
    EXPECT_EQ(QApplication::focusWidget(), openB);
    EXPECT_EQ(root->findChildren<QWidget*>(), before);
}

// Starts from a, c, d and shows c, b, a, so that one draft adds, removes and moves cards at once
// while the focus sits in a card that moves.
TEST(InPlaceTest, CardsAddedRemovedAndMovedKeepTheOthersAndTheTabOrder) {
    kit_test::App app;
    Host s(page({{"a", "1"}, {"c", "3"}, {"d", "4"}}));
    QWidget* root = s.content;
    QPointer<QWidget> cardA = root->findChild<QWidget*>("card-a");
    QPointer<QWidget> cardC = root->findChild<QWidget*>("card-c");
    QPointer<QWidget> cardD = root->findChild<QWidget*>("card-d");
    auto* openC = find<QPushButton>(root, "c", "open");
    openC->setFocus(Qt::TabFocusReason);

    // b comes in between, d goes, and c now comes before a.
    const Outcome o = s.show(page({{"c", "3"}, {"b", "2"}, {"a", "1"}}));
    // One added is b and one removed is d. That c and a trade places counts as neither, because
    // both keep their widgets.
    EXPECT_EQ(o.added, 1);
    EXPECT_EQ(o.removed, 1);
    EXPECT_EQ(root->findChild<QWidget*>("card-a"), cardA.data());
    EXPECT_EQ(root->findChild<QWidget*>("card-c"), cardC.data());
    EXPECT_EQ(root->findChild<QWidget*>("card-d"), nullptr);
    // Taken out at once, deleted after the event.
    ASSERT_TRUE(cardD);
    // The removed card is out of the page and hidden at this point, but its object still exists,
    // so code still running inside it would not be left on a deleted widget.
    EXPECT_FALSE(cardD->isVisible());
    // A test body runs outside an event loop, where deferred deletions are not carried out by
    // themselves, so they are sent by hand before the pointer is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(cardD);
    EXPECT_EQ(QApplication::focusWidget(), openC);

    auto* layout = static_cast<QVBoxLayout*>(root->layout());
    ASSERT_EQ(layout->count(), 5);  // heading, c, b, a, stretch
    EXPECT_EQ(layout->itemAt(1)->widget(), cardC.data());
    EXPECT_EQ(layout->itemAt(2)->widget()->objectName(), QStringLiteral("card-b"));
    EXPECT_EQ(layout->itemAt(3)->widget(), cardA.data());
    // The stretch item has no widget to be matched by, yet it must still close the layout with its
    // factor of 1, or the cards would spread over the spare height.
    EXPECT_EQ(layout->stretch(4), 1);
    // The card comes from a draft that was never on screen. Qt does not show a child that is added
    // to an already visible parent, so it has to be shown as part of being moved in.
    EXPECT_TRUE(root->findChild<QWidget*>("card-b")->isVisible());

    // Tab goes down the page as it is now shown.
    EXPECT_EQ(nextStop(openC), find<QPushButton>(root, "b", "open"));
    EXPECT_EQ(nextStop(find<QPushButton>(root, "b", "open")), find<QPushButton>(root, "a", "open"));
    // A real key press has to agree with the chain walked above, starting from the button in c
    // that kept the focus.
    QTest::keyClick(&s.window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), find<QPushButton>(root, "b", "open"));
}

// A card whose inside changed kind is exchanged; the focus inside goes to the
// control of the same key in its place.
TEST(InPlaceTest, AnExchangedPartHandsItsFocusToTheControlOfTheSameKey) {
    kit_test::App app;
    auto build = [](bool wide) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("card"));
        // The card has the same name and the same class in both drafts, and the same two buttons.
        // What differs is the kind of its layout, horizontal against vertical, and that is enough
        // for it to be exchanged rather than updated.
        QBoxLayout* row = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(card)) : new QVBoxLayout(card);
        for (const char* name : {"first", "second"}) {
            auto* b = new QPushButton(QString::fromLatin1(name));
            b->setObjectName(QString::fromLatin1(name));
            row->addWidget(b);
        }
        v->addWidget(card);
        auto* after = new QPushButton(QStringLiteral("after"));
        after->setObjectName(QStringLiteral("after"));
        v->addWidget(after);
        return root;
    };
    Host host(build(true));
    QPointer<QWidget>& content = host.content;
    QApplication::setActiveWindow(&host.window);
    (void)QTest::qWaitForWindowExposed(&host.window);
    QPointer<QWidget> oldCard = content->findChild<QWidget*>("card");
    // Focuses the second button and not the first, so that a focus merely put on the start of the
    // new card would fail the test.
    content->findChild<QPushButton*>("second")->setFocus(Qt::TabFocusReason);

    const Outcome o = host.show(build(false));
    // The counts are of exchanged parts, not of the widgets inside them: the card with its two
    // buttons is one added and one removed, and the button after it is kept.
    EXPECT_EQ(o.added, 1);
    EXPECT_EQ(o.removed, 1);
    QWidget* newCard = content->findChild<QWidget*>("card");
    ASSERT_NE(newCard, nullptr);
    EXPECT_NE(newCard, oldCard.data());
    EXPECT_EQ(QApplication::focusWidget(), newCard->findChild<QPushButton*>("second"));
    // The new part sits where the old one did in the Tab order.
    EXPECT_EQ(nextStop(newCard->findChild<QPushButton*>("second")), content->findChild<QPushButton*>("after"));
    // From the last button Tab wraps round to the first one of the new card, so no leftover of the
    // old card may remain as a stop between them.
    EXPECT_EQ(nextStop(content->findChild<QPushButton*>("after")), newCard->findChild<QPushButton*>("first"));
}

TEST(InPlaceTest, AGridWithAnotherColumnCountMovesItsCellsWithoutMakingThemAgain) {
    kit_test::App app;
    auto grid = [](int columns) {
        auto* root = new QWidget;
        auto* g = new QGridLayout(root);
        for (int i = 0; i < 5; ++i) {
            auto* cell = new QPushButton(QString::number(i));
            cell->setObjectName(QStringLiteral("cell-%1").arg(i));
            // Places cell i at row i / columns and column i % columns. With 3 columns cell 4 is at
            // row 1, column 1; with 2 columns it is at row 2, column 0.
            g->addWidget(cell, i / columns, i % columns);
        }
        for (int c = 0; c < columns; ++c) g->setColumnStretch(c, 1);
        return root;
    };
    Host host(grid(3));
    QPointer<QWidget>& content = host.content;
    QApplication::setActiveWindow(&host.window);
    auto* cell4 = content->findChild<QPushButton*>("cell-4");
    cell4->setFocus();
    const Outcome o = host.show(grid(2));
    // The cells are matched by their names wherever they stand, so a new arrangement neither adds
    // nor removes one.
    EXPECT_EQ(o.added, 0);
    EXPECT_EQ(o.removed, 0);
    EXPECT_EQ(content->findChild<QPushButton*>("cell-4"), cell4);
    auto* g = static_cast<QGridLayout*>(content->layout());
    int row = 0, column = 0, rs = 0, cs = 0;
    // The position is read from the layout itself and not from the geometry, so the check does not
    // wait for a layout pass.
    g->getItemPosition(g->indexOf(cell4), &row, &column, &rs, &cs);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 0);
    // The draft has columns 0 and 1 only. A stretch of 1 left on the former third column would
    // keep a share of the width for an empty column.
    EXPECT_EQ(g->columnStretch(2), 0);
    EXPECT_EQ(QApplication::focusWidget(), cell4);
}

// Content that grows above the part being read keeps that part where it was.
TEST(InPlaceTest, AScrollAreaKeepsThePartBeingReadInPlaceWhenContentAboveGrows) {
    kit_test::App app;
    auto tall = [](int bannerHeight) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* banner = new QLabel(QStringLiteral("banner"));
        banner->setObjectName(QStringLiteral("banner"));
        banner->setFixedHeight(bannerHeight);
        v->addWidget(banner);
        for (int i = 0; i < 30; ++i) {
            auto* row = new QLabel(QStringLiteral("row %1").arg(i));
            row->setObjectName(QStringLiteral("row-%1").arg(i));
            row->setFixedHeight(40);
            v->addWidget(row);
        }
        return root;
    };
    QScrollArea area;
    // With a resizable widget the content follows its layout's size, so a taller banner changes
    // the scroll range without the test resizing anything.
    area.setWidgetResizable(true);
    area.resize(300, 300);
    in_place::show(&area, tall(40));
    area.show();
    (void)QTest::qWaitForWindowExposed(&area);
    // Starts half way, away from both ends, so that the bar has room to move and the view is not
    // simply held at the top or the bottom.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
    auto* row10 = area.widget()->findChild<QLabel*>("row-10");
    // Measured in viewport coordinates, which is where the reader sees the row, and not within the
    // content, where the row is about to move.
    const int before = row10->mapTo(area.viewport(), QPoint(0, 0)).y();

    in_place::show(&area, tall(140));
    EXPECT_EQ(area.widget()->findChild<QLabel*>("row-10"), row10);
    // The banner grows from 40 to 140, so row 10 lies 100 pixels lower in the content. For it to
    // stay at the same height in the viewport, the scroll value has to rise by the same 100.
    EXPECT_EQ(row10->mapTo(area.viewport(), QPoint(0, 0)).y(), before);
}

QTableView* tableOf(QWidget* root) { return root->findChild<QTableView*>("table"); }

// Builds rows for first to last inclusive with the highest number on top: 0 to 59 gives 60 rows
// from 10:59 down to 10:00. Raising last to 60 therefore puts a new row at index 0 and pushes the
// others down by one.
QWidget* tablePage(int first, int last) {
    auto* root = new QWidget;
    auto* v = new QVBoxLayout(root);
    auto* view = new QTableView;
    view->setObjectName(QStringLiteral("table"));
    // The model is a child of the view here, so the two live and go together; the test of a moved
    // part below covers a model that is owned by another widget.
    auto* model = new QStandardItemModel(0, 2, view);
    for (int i = last; i >= first; --i)  // newest first
        model->appendRow({new QStandardItem(QStringLiteral("10:%1").arg(i, 2, 10, QLatin1Char('0'))),
                          new QStandardItem(QStringLiteral("%1%").arg(i))});
    view->setModel(model);
    view->setFixedHeight(200);
    v->addWidget(view);
    return root;
}

// A table read half way down, a row selected: a new reading at the top
// changes neither what is selected nor what is in view.
TEST(InPlaceTest, ATableKeepsItsSelectionAndTheRowsInViewWhenARowArrives) {
    kit_test::App app;
    Host host(tablePage(0, 59));
    QPointer<QWidget>& content = host.content;
    host.window.resize(300, 260);
    (void)QTest::qWaitForWindowExposed(&host.window);
    QTableView* view = tableOf(content);
    view->setFocus();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    // The points given to indexAt are in the viewport, so this picks a row that is in view after
    // the scroll, not one at a fixed index.
    const QModelIndex chosen = view->indexAt(QPoint(5, 40));
    view->selectionModel()->setCurrentIndex(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The rows are remembered by their text because their numbers shift by one when the new row
    // arrives above them.
    const QString chosenText = chosen.data().toString();
    const QString topText = view->indexAt(QPoint(5, 2)).data().toString();
    // The top row may be partly scrolled out, so its pixel offset is kept as well; comparing the
    // text alone would miss a jump of less than a row.
    const int topY = view->visualRect(view->indexAt(QPoint(5, 2))).top();

    const Outcome o = host.show(tablePage(0, 60));
    EXPECT_TRUE(o.any());
    EXPECT_EQ(tableOf(content), view);
    EXPECT_EQ(view->model()->rowCount(), 61);
    EXPECT_EQ(view->currentIndex().data().toString(), chosenText);
    // Checks the count before front is called, and that the selection has neither been lost nor
    // grown by the new row.
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedRows().front().data().toString(), chosenText);
    EXPECT_EQ(view->indexAt(QPoint(5, 2)).data().toString(), topText);
    EXPECT_EQ(view->visualRect(view->indexAt(QPoint(5, 2))).top(), topY);
    EXPECT_EQ(QApplication::focusWidget(), view);

    // A refresh with the same readings: nothing.
    EXPECT_FALSE(host.show(tablePage(0, 60)).any());
}

// The open menu of a kept button stays open and takes the new checked entry.
TEST(InPlaceTest, AnOpenMenuStaysOpenAndTakesTheNewState) {
    kit_test::App app;
    auto withMenu = [](int checked) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("sort"));
        button->setPopupMode(QToolButton::InstantPopup);
        // Each draft brings a menu of its own, parented to its button. The kept button must go on
        // with its first menu, since exchanging it would close the one the person has open.
        auto* menu = new QMenu(button);
        for (int i = 0; i < 3; ++i) {
            QAction* a = menu->addAction(QStringLiteral("Order %1").arg(i));
            a->setCheckable(true);
            a->setChecked(i == checked);
        }
        button->setMenu(menu);
        v->addWidget(button);
        return root;
    };
    Host host(withMenu(0));
    QPointer<QWidget>& content = host.content;
    auto* button = content->findChild<QToolButton*>("sort");
    QMenu* menu = button->menu();
    // popup returns at once, where exec would wait in a loop of its own until the menu closed and
    // the next draft could not be shown meanwhile.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(menu->isVisible());
    host.show(withMenu(2));
    // The same menu is still attached and open, and its own actions now carry the draft's state:
    // the check mark has gone from entry 0 to entry 2.
    EXPECT_EQ(button->menu(), menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    menu->hide();
}

// A button whose own click shows a page without it: the click is delivered to
// the end and the button is deleted after it (also under the address sanitizer).
TEST(InPlaceTest, AButtonThatRemovesItselfIsDeletedOnlyAfterItsClick) {
    kit_test::App app;
    auto build = [](bool withButton) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        if (withButton) {
            auto* b = new QPushButton(QStringLiteral("Dismiss"));
            b->setObjectName(QStringLiteral("dismiss"));
            v->addWidget(b);
        }
        auto* label = new QLabel(withButton ? QStringLiteral("offer") : QStringLiteral("done"));
        label->setObjectName(QStringLiteral("state"));
        v->addWidget(label);
        return root;
    };
    Host host(build(true));
    QPointer<QWidget>& content = host.content;
    // The QPointer is the probe of this test: it turns null at the moment the button is deleted,
    // which shows when that happens.
    QPointer<QPushButton> button = content->findChild<QPushButton*>("dismiss");
    int clicks = 0;
    // The window is the context of the connection because it outlives the button. The handler
    // shows a page without its own sender, so when show returns, Qt is still inside that button's
    // click.
    QObject::connect(button, &QPushButton::clicked, &host.window, [&] {
        ++clicks;
        host.show(build(false));
        EXPECT_TRUE(button);  // still there while its click is being delivered
    });
    QObject::connect(button, &QPushButton::released, &host.window, [&] { EXPECT_TRUE(button); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(content->findChild<QLabel*>("state")->text(), QStringLiteral("done"));
    // The page no longer contains the button even though the object has not been deleted yet;
    // taking it out and deleting it are two steps.
    EXPECT_EQ(content->findChild<QPushButton*>("dismiss"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button);
}

TEST(InPlaceTest, WhatThePersonIsTypingAndAStateTheySetStay) {
    kit_test::App app;
    auto form = [](const QString& value, bool open) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* edit = new QLineEdit(value);
        edit->setObjectName(QStringLiteral("limit"));
        v->addWidget(edit);
        auto* other = new QLineEdit(value);
        other->setObjectName(QStringLiteral("other"));
        v->addWidget(other);
        auto* toggle = new QPushButton(QStringLiteral("Details"));
        toggle->setObjectName(QStringLiteral("details"));
        toggle->setCheckable(true);
        toggle->setChecked(open);
        // Marks the checked state as the person's, so that a draft's own value does not overwrite
        // it. The two line edits have no such mark.
        in_place::setOwnState(toggle);
        v->addWidget(toggle);
        return root;
    };
    Host host(form(QStringLiteral("5"), false));
    QPointer<QWidget>& content = host.content;
    QApplication::setActiveWindow(&host.window);
    auto* edit = content->findChild<QLineEdit*>("limit");
    // Focus given this way does not select the text, so the 0 typed next goes in after the 5 and
    // makes 50 instead of replacing it.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("0"));
    content->findChild<QPushButton*>("details")->setChecked(true);
    // The draft brings 7 for both edits and an unchecked button. The edit being typed in keeps 50,
    // the untouched one takes 7, and the button stays checked.
    host.show(form(QStringLiteral("7"), false));
    EXPECT_EQ(edit->text(), QStringLiteral("50"));
    EXPECT_EQ(content->findChild<QLineEdit*>("other")->text(), QStringLiteral("7"));
    EXPECT_TRUE(content->findChild<QPushButton*>("details")->isChecked());
}

// A widget of ours that draws from its own state takes a draft's state; one
// that cannot is exchanged only when it shows something else.
class Dial : public QWidget, public in_place::Figures {
public:
    explicit Dial(int value) : value_(value) {}
    bool takeFigures(QWidget& draft) override {
        // The cast is unchecked, so the draft handed in has to be a Dial too. The value is copied
        // out of it and nothing of the draft is held on to.
        const int v = static_cast<Dial&>(draft).value_;
        if (v == value_) return true;
        value_ = v;
        // The value is painted state and not a child widget, so a repaint has to be asked for; an
        // equal value returned earlier without one. Both ways return true, which says the live
        // widget can stay.
        update();
        return true;
    }
    int value_;
};

// A label under a type of its own that does not implement Figures, so it offers no way to take
// over a draft's state.
class Opaque : public QLabel {
public:
    using QLabel::QLabel;
};

TEST(InPlaceTest, OurOwnWidgetsTakeTheirStateOrAreExchangedWhenTheyCannot) {
    kit_test::App app;
    auto build = [](int dial, const QString& opaque) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* d = new Dial(dial);
        d->setObjectName(QStringLiteral("dial"));
        v->addWidget(d);
        auto* o = new Opaque(opaque);
        o->setObjectName(QStringLiteral("opaque"));
        v->addWidget(o);
        return root;
    };
    Host host(build(1, QStringLiteral("x")));
    QPointer<QWidget>& content = host.content;
    auto* dial = content->findChild<Dial*>("dial");
    QPointer<QWidget> opaque = content->findChild<QWidget*>("opaque");
    // An equal draft leaves even the widget that cannot take figures alone; being of such a type
    // is not in itself a reason for an exchange.
    EXPECT_FALSE(host.show(build(1, QStringLiteral("x"))).any());
    EXPECT_EQ(content->findChild<QWidget*>("opaque"), opaque.data());
    // Both values change, and the two widgets part ways: the dial keeps its object and goes from 1
    // to 5, while the label is replaced by the draft's, which reads y.
    host.show(build(5, QStringLiteral("y")));
    EXPECT_EQ(content->findChild<Dial*>("dial"), dial);
    EXPECT_EQ(dial->value_, 5);
    EXPECT_NE(content->findChild<QWidget*>("opaque"), opaque.data());
    EXPECT_EQ(static_cast<QLabel*>(content->findChild<QWidget*>("opaque"))->text(), QStringLiteral("y"));
}

TEST(InPlaceTest, ALastingWidgetStaysAcrossDraftsAndAQueuedDrawRunsOnce) {
    kit_test::App app;
    // Made once outside the builder, which captures the pointer, so every draft refers to this one
    // button instead of making its own.
    auto* card = new QPushButton(QStringLiteral("lasting"));
    card->setObjectName(QStringLiteral("lasting-card"));
    auto build = [card](const QString& text) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        v->addWidget(new QLabel(text));
        v->addWidget(in_place::lasting(card));
        return root;
    };
    Host host(build(QStringLiteral("a")));
    QPointer<QWidget>& content = host.content;
    // The button is a direct child of the page shown, so no wrapper is left between them after the
    // draft has been laid in.
    EXPECT_EQ(card->parentWidget(), content.data());
    card->setFocus();
    int draws = 0;
    in_place::QueuedDraw draw(&host.window, [&] {
        ++draws;
        host.show(build(QStringLiteral("b")));
    });
    // Two requests before the event loop runs are folded into one draw. Neither draws at once,
    // which is why the count is still 0 until processEvents.
    draw.request();
    draw.request();
    EXPECT_EQ(draws, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(draws, 1);
    // The second draft also referred to the button, yet it ends up under the page on screen with
    // its focus, while the label beside it has taken the new text.
    EXPECT_EQ(card->parentWidget(), content.data());
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(static_cast<QLabel*>(content->layout()->itemAt(0)->widget())->text(), QStringLiteral("b"));
}

// A part moved in from the draft keeps what its builder parented elsewhere in
// the draft: a table's model made on its box, matched by position with another box.
TEST(InPlaceTest, APartMovedInTakesItsModelAlong) {
    kit_test::App app;
    auto card = [](bool table) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        v->addWidget(new QLabel(QStringLiteral("title")));
        if (table) {
            // The box has no name, so it is matched by its place. The page on screen has a title
            // and then the estimate's box; in the draft the second place holds the table's box,
            // and the estimate comes third.
            auto* box = new QWidget;
            auto* b = new QVBoxLayout(box);
            auto* view = new QTableView;
            view->setObjectName(QStringLiteral("table"));
            // The model belongs to the draft's box and not to the view. When the view alone is
            // moved to the page and the box goes with the draft, the model would be deleted with
            // it unless it is taken along.
            auto* model = new QStandardItemModel(0, 1, box);
            model->appendRow(new QStandardItem(QStringLiteral("row")));
            view->setModel(model);
            b->addWidget(view);
            v->addWidget(box);
        }
        auto* forecast = new QWidget;
        auto* f = new QVBoxLayout(forecast);  // of the box's kind: the box is laid over it
        f->addWidget(new QLabel(QStringLiteral("estimate")));
        v->addWidget(forecast);
        return root;
    };
    Host host(card(false));
    QPointer<QWidget>& content = host.content;
    host.show(card(true));
    // Carries out pending deletions first, so that the view is examined once the remains of the
    // draft are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* view = content->findChild<QTableView*>("table");
    ASSERT_NE(view, nullptr);
    // A QTableView whose model has been destroyed reports no model, so this would be null if the
    // model had been left behind.
    ASSERT_NE(view->model(), nullptr);
    EXPECT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), QStringLiteral("row"));
}

// A kept control does what the drawing on screen says: the draft's handlers
// replace the kept widget's, for buttons, for a signal's arguments and for
// menu entries; a draft without a handler leaves the kept one doing nothing.
TEST(InPlaceTest, AKeptControlRunsTheHandlersOfTheDrawingOnScreen) {
    kit_test::App app;
    std::vector<QString> done;
    // The connect row of a card: the same two buttons whose actions swap.
    auto row = [&](const QString& first, const QString& second, bool withMenuHandlers) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        // Both buttons have the same name and text, so they are paired by their order. Swapping
        // the two strings changes nothing that is visible, just what a click does.
        for (const QString& what : {first, second}) {
            auto* b = new QPushButton(QStringLiteral("Action"));
            b->setObjectName(QStringLiteral("action"));
            // An empty string stands for a drawing that gives this button no handler at all, as
            // opposed to one whose handler does nothing.
            if (!what.isEmpty()) in_place::on(b, &QPushButton::clicked, [&done, what] { done.push_back(what); });
            v->addWidget(b);
        }
        auto* check = new QCheckBox(QStringLiteral("Notify"));
        check->setObjectName(QStringLiteral("notify"));
        in_place::on(check, &QCheckBox::toggled, [&done, first](bool on) {
            done.push_back(first + (on ? QStringLiteral(" on") : QStringLiteral(" off")));
        });
        v->addWidget(check);
        auto* sort = new QToolButton;
        sort->setObjectName(QStringLiteral("sort"));
        auto* menu = new QMenu(sort);
        auto* group = new QActionGroup(menu);
        for (int i = 0; i < 2; ++i) {
            QAction* a = menu->addAction(QStringLiteral("Order %1").arg(i));
            group->addAction(a);
            if (withMenuHandlers)
                in_place::on(a, &QAction::triggered, [&done, first, i] { done.push_back(first + QString::number(i)); });
        }
        sort->setMenu(menu);
        v->addWidget(sort);
        return root;
    };
    Host host(row(QStringLiteral("sign in"), QStringLiteral("paste"), true));
    const auto buttons = host.content->findChildren<QPushButton*>(QStringLiteral("action"));
    auto* check = host.content->findChild<QCheckBox*>(QStringLiteral("notify"));
    QMenu* menu = host.content->findChild<QToolButton*>(QStringLiteral("sort"))->menu();
    const QSet<QWidget*> widgets = testing::widgetsUnder(host.content);

    // Handlers are replaced without being counted as a change, since what is on screen stays the
    // same.
    EXPECT_FALSE(host.show(row(QStringLiteral("paste"), QStringLiteral("sign in"), true)).any());
    EXPECT_EQ(testing::widgetsUnder(host.content), widgets) << "every widget kept";
    EXPECT_EQ(host.content->findChild<QToolButton*>(QStringLiteral("sort"))->menu(), menu);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    // A check box reacts on its mark and its text, not over its whole width, so the click goes 6
    // pixels from the left edge instead of to the centre of a box stretched by the layout.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    menu->actions()[1]->trigger();
    // After the swap first is "paste": button 0 logs it, button 1 logs "sign in", the box adds its
    // new state to first, and entry 1 of the menu adds its index.
    EXPECT_EQ(done, (std::vector<QString>{"paste", "sign in", "paste on", "paste1"}));

    done.clear();
    // Now button 0 and the menu entries have no handler. Of the three uses that follow, only
    // button 1 may log, so a handler left from the drawing before would show up as an extra entry.
    host.show(row(QString(), QStringLiteral("paste"), false));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    menu->actions()[0]->trigger();
    EXPECT_EQ(done, std::vector<QString>{"paste"}) << "no handler in the drawing, none on screen";
}

// The control of a drawing in the kind test below.
template <class T>
T* control(QWidget* root) {
    return root->findChild<T*>(QStringLiteral("control"));
}
// Gives the widget the name that control looks for and hands it back with its own type, so it can
// be wrapped round a new expression inside a call to on.
template <class T>
T* named(T* w) {
    w->setObjectName(QStringLiteral("control"));
    return w;
}
// Clicks near the left edge, which hits the mark of a check box and lies within a push button or a
// tool button as well.
void press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// Every kind of control a screen draws, kept by a second drawing whose
// handlers say something else: used as a person uses it, it runs the second
// drawing's, not the first's.
TEST(InPlaceTest, EveryKindOfKeptControlRunsTheSecondDrawingsHandlers) {
    kit_test::App app;
    using Say = std::function<void()>;
    // One row of the table below. draw puts the control under the root with `say` as its handler;
    // use gets the root again and looks the control up, so it works on whatever is on screen by
    // then.
    struct Kind {
        const char* name;
        std::function<void(QWidget* root, Say say)> draw;  // the control, its handler `say`
        std::function<void(QWidget* root)> use;
    };
    // Generic because the stepper formats an int and the slider a double.
    const auto number = [](auto v) { return QString::number(v); };
    const Kind kinds[] = {
        {"QPushButton",
         [](QWidget* r, Say say) { in_place::on(named(new QPushButton(QStringLiteral("Go"), r)), &QPushButton::clicked, say); },
         [](QWidget* r) { press(control<QPushButton>(r)); }},
        {"QToolButton",
         [](QWidget* r, Say say) { in_place::on(named(new QToolButton(r)), &QToolButton::clicked, say); },
         [](QWidget* r) { press(control<QToolButton>(r)); }},
        {"QCheckBox",
         [](QWidget* r, Say say) { in_place::on(named(new QCheckBox(QStringLiteral("On"), r)), &QCheckBox::toggled, say); },
         [](QWidget* r) { press(control<QCheckBox>(r)); }},
        {"QAction in a menu",
         [](QWidget* r, Say say) {
             // An action is not a widget, so the button that owns the menu is the named control,
             // and the entry is reached through it.
             auto* button = named(new QToolButton(r));
             button->setMenu(new QMenu(button));
             in_place::on(button->menu()->addAction(QStringLiteral("Order")), &QAction::triggered, say);
         },
         [](QWidget* r) { control<QToolButton>(r)->menu()->actions()[0]->trigger(); }},
        {"SettingsDisclosureRow",
         [](QWidget* r, Say say) { named(new SettingsDisclosureRow(QStringLiteral("Windows"), {}, {}, {}, say, r)); },
         [](QWidget* r) { QTest::mouseClick(control<SettingsDisclosureRow>(r), Qt::LeftButton); }},
        {"SettingsToggleControl",
         [](QWidget* r, Say say) {
             // The handler sits on the row's own signal while the press goes to the switch inside
             // it, so the row's relay from one to the other must survive the second drawing too.
             in_place::on(named(new SettingsToggleControl(QStringLiteral("Alerts"), {}, false, false, r)),
                          &SettingsToggleControl::toggled, say);
         },
         [](QWidget* r) { press(control<SettingsToggleControl>(r)->toggle()); }},
        {"SettingsStepper",
         [number](QWidget* r, Say say) {
             // Starts at 5 between 0 and 10, so one step up is within the bounds and really
             // changes the value.
             in_place::on(named(new SettingsStepper(5, 0, 10, 1, number, {}, r)), &SettingsStepper::valueChanged, say);
         },
         [](QWidget* r) { press(control<SettingsStepper>(r)->upButton()); }},
        {"SettingsSliderControl",
         [number](QWidget* r, Say say) {
             in_place::on(named(new SettingsSliderControl(QStringLiteral("Every"), 5, 1, 10, 1, 5, {}, false, number, r)),
                          &SettingsSliderControl::valueChanged, say);
         },
         [](QWidget* r) { QTest::keyClick(control<SettingsSliderControl>(r)->slider(), Qt::Key_Right); }},
        {"SettingsChoiceControl",
         [](QWidget* r, Say say) {
             // Two options keep the control in its segmented form, so segments is not null. The
             // first option is selected, and pressing the last button therefore is a change to
             // announce.
             in_place::on(named(new SettingsChoiceControl(QStringLiteral("Sound"), 1,
                                                          {{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}, {}, r)),
                          &SettingsChoiceControl::selectionChanged, say);
         },
         [](QWidget* r) { press(control<SettingsChoiceControl>(r)->segments()->buttons().back()); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Declared inside the loop, so each kind starts with an empty log and the final comparison
        // also catches a handler that ran twice.
        std::vector<QString> done;
        const auto drawing = [&](const QString& which) {
            auto* root = new QWidget;
            kind.draw(root, [&done, which] { done.push_back(which); });
            auto* v = new QVBoxLayout(root);
            v->addWidget(control<QWidget>(root));
            return root;
        };
        Host host(drawing(QStringLiteral("first")));
        QWidget* kept = control<QWidget>(host.content);
        ASSERT_TRUE(kept);
        host.show(drawing(QStringLiteral("second")));
        // Without this check an exchanged control would pass as well, since the draft's own widget
        // runs the second handler anyway.
        ASSERT_EQ(control<QWidget>(host.content), kept) << "kept";
        kind.use(host.content);
        EXPECT_EQ(done, std::vector<QString>{QStringLiteral("second")});
    }
}

// A handler connected past `on` cannot be carried over, so its widget is
// exchanged for the draft's and takes the focus with it; Qt's own wiring of
// its controls (a menu button, a clear button, a group of entries) and a
// child its owner wires keep their widgets.
TEST(InPlaceTest, AWidgetConnectedPastTheHelperIsExchangedAndQtsOwnWiringIsNot) {
    kit_test::App app;
    std::vector<QString> done;
    // A row whose switch it connects itself, as the settings rows do.
    struct Switch : QWidget {
        // The box is created as a child of the row by its initialiser, before the constructor body
        // marks it and connects it.
        QCheckBox* box = new QCheckBox(QStringLiteral("On"), this);
        explicit Switch() {
            // Tells the drawing code that the row wires this box itself. Otherwise the plain
            // connect on the next line would count as a handler that cannot be carried over, and
            // the switch would be exchanged.
            in_place::setOwnWiring(box);
            QObject::connect(box, &QCheckBox::toggled, this, [this](bool on) { setProperty("on", on); });
        }
    };
    auto build = [&](const QString& what) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* raw = new QPushButton(QStringLiteral("Go"));
        raw->setObjectName(QStringLiteral("raw"));
        // Connected directly on purpose: the lambda holds this drawing's text, and a kept button
        // would go on logging "first" after the second drawing.
        QObject::connect(raw, &QPushButton::clicked, raw, [&done, what] { done.push_back(what); });
        v->addWidget(raw);
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edit"));
        // The clear button and the action group further down make Qt connect signals internally.
        // Those connections must not be mistaken for a handler of the drawing.
        edit->setClearButtonEnabled(true);
        v->addWidget(edit);
        auto* menuButton = new QPushButton(QStringLiteral("More"));
        menuButton->setObjectName(QStringLiteral("more"));
        auto* menu = new QMenu(menuButton);
        auto* group = new QActionGroup(menu);
        group->addAction(menu->addAction(QStringLiteral("A")));
        menuButton->setMenu(menu);
        v->addWidget(menuButton);
        auto* row = new Switch;
        row->setObjectName(QStringLiteral("switch"));
        v->addWidget(row);
        return root;
    };
    Host host(build(QStringLiteral("first")));
    QPointer<QPushButton> raw = host.content->findChild<QPushButton*>(QStringLiteral("raw"));
    raw->setFocus(Qt::TabFocusReason);
    // Pointers of the three parts that should stay, by name, so that one loop can compare them
    // after the second drawing.
    std::map<QString, QWidget*> kept;
    for (const char* name : {"edit", "more", "switch"})
        kept[QString::fromLatin1(name)] = host.content->findChild<QWidget*>(QString::fromLatin1(name));
    QMenu* menu = host.content->findChild<QPushButton*>(QStringLiteral("more"))->menu();

    host.show(build(QStringLiteral("second")));
    auto* now = host.content->findChild<QPushButton*>(QStringLiteral("raw"));
    EXPECT_NE(now, raw.data()) << "exchanged";
    // The old button had the focus, so its replacement of the same name must have it now.
    EXPECT_EQ(QApplication::focusWidget(), now);
    for (const auto& [name, widget] : kept)
        EXPECT_EQ(host.content->findChild<QWidget*>(name), widget) << name.toStdString();
    EXPECT_EQ(host.content->findChild<QPushButton*>(QStringLiteral("more"))->menu(), menu);
    QTest::mouseClick(now, Qt::LeftButton);
    // A single entry shows that the new button runs its own handler and that the first one did not
    // come along.
    EXPECT_EQ(done, std::vector<QString>{"second"});
}

// A handler that draws again from its own click, handing its button a new
// handler, runs to its end with what it captured (also under the address
// sanitizer), and the next click runs the new one.
TEST(InPlaceTest, AHandlerThatDrawsAgainRunsToItsEnd) {
    kit_test::App app;
    std::vector<QString> done;
    // A std::function declared ahead of its body, because the handler inside it calls build again
    // for the next drawing.
    std::function<QWidget*(int)> build;
    // Set once the host exists, which is after build has been assigned and used for the first
    // page, but before the first click reads it.
    Host* shown = nullptr;
    build = [&](int n) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* b = new QPushButton(QStringLiteral("Next"));
        b->setObjectName(QStringLiteral("next"));
        const QString name = QStringLiteral("drawing %1 with a name too long for any small string buffer").arg(n);
        // n and name belong to one drawing and are copied, since they are gone when build returns;
        // shown, build and done outlive the clicks and are taken by reference.
        in_place::on(b, &QPushButton::clicked, [&, n, name] {
            // The order matters: show replaces this very handler while it runs, and name is read
            // afterwards. If the running closure were destroyed with the replacement, that read
            // would use freed memory.
            shown->show(build(n + 1));
            done.push_back(name);
        });
        v->addWidget(b);
        return root;
    };
    Host host(build(1));
    shown = &host;
    auto* button = host.content->findChild<QPushButton*>(QStringLiteral("next"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(host.content->findChild<QPushButton*>(QStringLiteral("next")), button);
    // The first click logs drawing 1 and installs the handler of drawing 2, which the second click
    // runs. Two entries mean that neither click ran both.
    ASSERT_EQ(done.size(), 2u);
    EXPECT_TRUE(done[0].startsWith(QStringLiteral("drawing 1 ")));
    EXPECT_TRUE(done[1].startsWith(QStringLiteral("drawing 2 ")));
}

// A pill styled by its own style sheet keeps what the sheet gives it (its
// colours, the padding of its size) when a later drawing lays the same pill
// over it: the sheet's palette is not taken for one the builder set.
TEST(InPlaceTest, AWidgetStyledByItsSheetKeepsWhatTheSheetGivesIt) {
    kit_test::App app;
    auto build = [](const QString& figure) {
        auto* root = new QWidget;
        auto* v = new QVBoxLayout(root);
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        auto* pill = new QLabel(QStringLiteral("API"), line);
        pill->setObjectName(QStringLiteral("pill"));
        // The builder does set the font itself, at 0.8 of the inherited size, while the colours
        // and the padding come from the sheet. The pill thus carries both kinds of styling.
        QFont small = pill->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        pill->setFont(small);
        pill->setStyleSheet(QStringLiteral("QLabel { background: #202020; color: #f0f0f0; padding: 4px 9px; }"));
        pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        h->addWidget(pill);
        h->addStretch();
        v->addWidget(line);
        auto* value = new QLabel(figure);
        value->setObjectName(QStringLiteral("value"));
        v->addWidget(value);
        return root;
    };
    Host host(build(QStringLiteral("10%")));
    auto* pill = host.content->findChild<QLabel*>(QStringLiteral("pill"));
    // Taken while the first drawing is on screen, so the size includes the sheet's padding and the
    // palette holds its text colour.
    const QSize styled = pill->sizeHint();
    const QColor text = pill->palette().color(QPalette::WindowText);
    // The pill is the same in both drafts; the other label's new figure is what gives this draft
    // something to change.
    host.show(build(QStringLiteral("20%")));
    EXPECT_EQ(host.content->findChild<QLabel*>(QStringLiteral("pill")), pill);
    // Losing the padding of 4 and 9 pixels on each side would make this hint smaller.
    EXPECT_EQ(pill->sizeHint(), styled);
    EXPECT_EQ(pill->palette().color(QPalette::WindowText), text);
}

TEST(InPlaceTest, TheCreationCounterSeesEveryWidgetMade) {
    kit_test::App app;
    // Counts from its own construction, so it has to be made before the page and after the
    // application.
    testing::WidgetCreations made;
    delete page({{"a", "1"}});
    // Deleting the page does not lower the count: it tells how many widgets were made, not how
    // many exist. The page's layouts are no widgets and do not add to the 6.
    EXPECT_EQ(made.count(), 1 + 1 + 1 + 2 + 1);  // page, heading, card, two labels, button
    // An object that is not a widget leaves the count alone.
    QObject plain;
    EXPECT_EQ(made.count(), 6);
}

}  // namespace
}  // namespace corvane
