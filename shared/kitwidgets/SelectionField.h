#pragma once
// The kit's pop-up choice: a quiet rounded box with the current choice and a
// chevron that opens a menu of the options, the chosen one checked. Values
// are compared with QVariant equality; each option's value is unique.

#include <vector>

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace corvane {

struct CorvaneSelectionOption {
    QVariant value;
    QString title;
};

class CorvaneSelectionField : public QWidget {
    Q_OBJECT
public:
    // Texts are shown as given, not translated here.
    CorvaneSelectionField(const QString& title, std::vector<CorvaneSelectionOption> options,
                          const QVariant& selection, bool showsTitle, const QString& placeholder,
                          QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    // Sets the shown choice without announcing it (the owner's own update).
    void setSelection(const QVariant& value);
    void setOptions(std::vector<CorvaneSelectionOption> options);
    const std::vector<CorvaneSelectionOption>& options() const { return options_; }

    // The first option whose value is the selection; else the placeholder.
    QString selectedTitle() const;
    static QString selectedTitle(const std::vector<CorvaneSelectionOption>& options, const QVariant& selection,
                                 const QString& placeholder);

    QToolButton* box() const { return box_; }
    QMenu* menu() const { return menu_; }
    QLabel* caption() const { return caption_; }

signals:
    // Every choice from the menu, also of the option already chosen.
    void selectionChanged(const QVariant& value);

private:
    void rebuildMenu();
    void refresh();

    QString title_;
    std::vector<CorvaneSelectionOption> options_;
    QVariant selection_;
    QString placeholder_;
    QLabel* caption_ = nullptr;
    QToolButton* box_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace corvane
