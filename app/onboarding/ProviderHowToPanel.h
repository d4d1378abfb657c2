#pragma once
// The collapsible how-to a connection sheet shows above its content. Its
// open or closed state is kept per slug in the standard suite of the current
// storage context, so every sheet for the same slug opens it the same way.

#include <QWidget>

class QToolButton;

namespace corvane {

class ProviderHowToPanel : public QWidget {
    Q_OBJECT
public:
    // Null for a slug without a how-to: the sheet then shows nothing.
    static ProviderHowToPanel* make(const QString& slug, QWidget* parent);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton* toggle() const { return toggle_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderHowToPanel(const QString& slug, QWidget* parent);

    QString slug_;
    QToolButton* toggle_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace corvane
