#pragma once
// The settings controls kit: card and group chrome, fact and disclosure rows,
// numbered window rows, and the choice controls (switch, segments or a
// selection sheet, slider with a reset, stepper). Controls own no preference:
// they show what the section sets and announce what the user changes.

#include <functional>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include "shared/kitwidgets/CardChrome.h"

class QButtonGroup;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace corvane {

struct SettingsOption {
    QVariant value;
    QString title;
};

class SettingsCard : public CardChrome {
    Q_OBJECT
public:
    // icon: a freedesktop icon name, or empty for none.
    SettingsCard(const QString& title, const QString& icon, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    QVBoxLayout* body_;
};

class SettingsSubsection : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    explicit SettingsSubsection(const QString& title, QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
    QVBoxLayout* body() const { return body_; }

private:
    QVBoxLayout* body_;
};

class SettingsKeyValueRow : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsKeyValueRow(const QString& key, const QString& value, QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
};

class SettingsDisclosureRow : public QFrame, public in_place::Figures {
    Q_OBJECT
public:
    // `action` runs on a click, through in_place::on.
    SettingsDisclosureRow(const QString& title, const QString& subtitle, const QString& icon, const QString& value,
                          std::function<void()> action, QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
    void setValue(const QString& value);
    QString value() const;
    // What a screen reader reads for the title, where the title alone is
    // shared by another row ("Visible windows and order in the tray").
    void setSpokenTitle(const QString& title);
    void activate();

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void name();
    QString spokenTitle_;
    QLabel* value_;
};

class SettingsOrderedWindowRow : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsOrderedWindowRow(int index, const QString& title, QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
};

// "Applies after refresh".
class SettingsAppliesAfterRefreshLabel : public QLabel, public in_place::Figures {
    Q_OBJECT
public:
    explicit SettingsAppliesAfterRefreshLabel(QWidget* parent = nullptr);
    bool takeFigures(QWidget&) override { return true; }
};

// A secondary caption that wraps.
QLabel* settingsCaption(const QString& text, QWidget* parent, bool smaller = false);
QFrame* settingsDivider(QWidget* parent);

class SettingsToggleControl : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsToggleControl(const QString& title, const QString& explanation, bool appliesAfterRefresh, bool isOn,
                          QWidget* parent = nullptr);
    // Its switch and texts follow the draft's like any children.
    bool takeFigures(QWidget&) override { return true; }
    QCheckBox* toggle() const { return toggle_; }
    bool isOn() const;
    // Without announcing it.
    void setOn(bool on);
    // For an explanation that follows what the section shows; empty hides it.
    void setExplanation(const QString& explanation);
    QLabel* explanationLabel() const { return explanation_; }

signals:
    void toggled(bool on);

private:
    QCheckBox* toggle_;
    QLabel* explanation_;
};

// Segments for up to three options, else a button that opens the sheet.
class SettingsChoiceControl : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsChoiceControl(const QString& title, const QVariant& selection, std::vector<SettingsOption> options,
                          const QString& explanation, QWidget* parent = nullptr);
    // Other options make another control.
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::sameShape; }
    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& value);
    bool isSegmented() const { return group_ != nullptr; }
    QString selectedTitle() const;
    static QString selectedTitle(const std::vector<SettingsOption>& options, const QVariant& selection);
    QToolButton* selectorButton() const { return selector_; }
    QButtonGroup* segments() const { return group_; }
    // The sheet while it is open (nullptr otherwise).
    QDialog* sheet() const { return sheet_; }
    void openSheet();

signals:
    void selectionChanged(const QVariant& value);

private:
    void choose(const QVariant& value);
    void refresh();
    QString title_;
    std::vector<SettingsOption> options_;
    QVariant selection_;
    QButtonGroup* group_ = nullptr;
    QToolButton* selector_ = nullptr;
    QDialog* sheet_ = nullptr;
};

class SettingsSelectionSheet : public QDialog {
    Q_OBJECT
public:
    SettingsSelectionSheet(const QString& title, const QVariant& selection, const std::vector<SettingsOption>& options,
                           QWidget* parent);
    QListWidget* list() const { return list_; }
    QPushButton* doneButton() const { return done_; }

signals:
    void chosen(const QVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QListWidgetItem* item);
    QListWidget* list_;
    QPushButton* done_;
};

class SettingsSliderControl : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsSliderControl(const QString& title, double value, double minimum, double maximum, double step,
                          double defaultValue, const QString& explanation, bool appliesAfterRefresh,
                          std::function<QString(double)> format, QWidget* parent = nullptr);
    // A knob being dragged keeps its value.
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::sameShape; }
    double value() const { return value_; }
    void setValue(double value);  // without announcing it
    QSlider* slider() const { return slider_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* valueLabel() const { return valueLabel_; }

signals:
    void valueChanged(double value);

private:
    void refresh();
    double value_;
    double minimum_, maximum_, step_, default_;
    std::function<QString(double)> format_;
    QSlider* slider_;
    QPushButton* reset_;
    QLabel* valueLabel_;
};

// A labelled stepper: "-" and "+" around a text made from the value; it
// never wraps past its bounds. `subject` names what it steps ("first alert"),
// for the buttons' names ("Decrease first alert"). For the keyboard it is one
// spin box: one Tab stop that keeps the focus while Up and Down (Page Up and
// Page Down, Home and End) step it, so a screen reader tells each new value
// where the focus is; the buttons are the mouse's.
class SettingsStepper : public QWidget, public in_place::Figures {
    Q_OBJECT
public:
    SettingsStepper(int value, int minimum, int maximum, int step, std::function<QString(int)> label,
                    const QString& subject = {}, QWidget* parent = nullptr);
    bool takeFigures(QWidget& draft) override;
    Children childPolicy() const override { return Children::sameShape; }
    int value() const { return value_; }
    void setValue(int value);  // without announcing it
    void stepBy(int steps);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    QLabel* label() const { return label_; }

signals:
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    int value_, minimum_, maximum_, step_;
    std::function<QString(int)> text_;
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};

}  // namespace corvane
