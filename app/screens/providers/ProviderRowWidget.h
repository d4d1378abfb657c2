#pragma once
// One provider row: brand mark, name and badges, plan and price or key
// status, status line and the connection pill; a click runs the tap action
// and the context menu offers the row's actions. Drawn from the row model.
// The row takes the keyboard focus: Return, Enter and Space run the tap
// action, the Menu key and Shift+F10 open the context menu.

#include <QFrame>

#include <functional>

#include "shared/kitwidgets/InPlace.h"
#include "shared/providers/ProviderRowModel.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace corvane {

// What the row's parts do; each runs through in_place::on, so a kept row
// does what its latest drawing says.
struct ProviderRowActions {
    std::function<void()> onTap, onEdit, onConnect, onToggle, onDelete;
};

class ProviderRowWidget : public QFrame, public in_place::Figures {
    Q_OBJECT

public:
    ProviderRowWidget(RowInputs inputs, ProviderRowActions actions, QWidget* parent = nullptr);

    QPushButton* connectButton() const { return connectButton_; }
    QLabel* mark() const { return mark_; }
    // Builds the context menu as shown on right click.
    std::vector<QString> menuTitles() const;
    // A row of the same parts takes the draft's figures; other parts (a chip
    // more) make a new row, its buttons wired to it.
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::sameShape; }
    void childrenFollowed() override { arrange(); }

signals:
    void tapped();
    void editRequested();
    void connectRequested();
    void toggleRequested();
    void removeRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu(const QPoint& at);
    void arrange();
    void setHover(bool on);

    RowInputs inputs_;
    bool connects_ = false;  // its pill connects; without a connect action it opens the row
    bool hovered_ = false;
    provider_row::RenderSignature signature_;
    QLabel* mark_ = nullptr;
    QWidget* line1_ = nullptr;
    QBoxLayout* line1Layout_ = nullptr;
    QWidget* line2_ = nullptr;
    QBoxLayout* line2Layout_ = nullptr;
    QPushButton* connectButton_ = nullptr;
};

// Colour of a row colour role in the widget's appearance.
QColor rowColor(RowColor role, const QWidget* widget, double opacity = 1.0);
QLabel* makePill(const PillStyle& style, QWidget* parent);

}  // namespace corvane
