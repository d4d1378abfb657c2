#pragma once
// One placed widget on the desktop: a frameless window of its family's
// fixed size showing the spend widget view. A click opens the link under
// it; dragging moves the window and reports its new place, or, where the
// platform lets no client place its windows (Wayland), hands the move to the
// compositor and reports nothing, so the saved place stays; the context
// menu edits or removes it, or
// adds another widget of any family. From the keyboard, once the widget has
// the focus: the Menu key or Shift+F10 opens that menu, Return, Enter or
// Space opens the widget's own link.
#include <QPoint>
#include <QWidget>

#include "widget/views/SpendWidgetView.h"

namespace corvane {

class WidgetWindow : public QWidget {
    Q_OBJECT
public:
    WidgetWindow(const QString& instanceID, WidgetFamily family, SpendEntry entry,
                 SpendWidgetView::Preferences preferences);

    // Drags handed to the compositor so far; for tests.
    int compositorMoves() const { return compositorMoves_; }

    const QString& instanceID() const { return id_; }
    SpendWidgetView* view() const { return view_; }
    void showEntry(SpendEntry entry, Date displayDate, SpendWidgetView::Preferences preferences);

signals:
    void linkActivated(const QUrl& url);
    void editRequested();
    void removeRequested();
    void addRequested(WidgetFamily family);
    void moved(QPoint position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showMenu(const QPoint& globalPosition);

    QString id_;
    SpendWidgetView* view_ = nullptr;
    QPoint pressGlobal_;
    QPoint pressWindow_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool placesItself_ = true;
    int compositorMoves_ = 0;
};

}  // namespace corvane
