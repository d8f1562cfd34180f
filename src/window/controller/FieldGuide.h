#pragma once
// Guides typing into the device page's settings fields: each field's range and unit in its
// tooltip and in the hint beside it (following the tube types, the modes and the restricted
// editor), why a locked field is locked, and after a failed check the
// fields at fault marked and the one the alert names focused.
#include "settings/Validation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <array>

class Alerts;
class DevicePage;
class QComboBox;
class QLineEdit;
class QWidget;
namespace Ui {
class DeviceForm;
}

class FieldGuide : public QObject
{
    Q_OBJECT
public:
    FieldGuide(DevicePage &page, Alerts &alerts);

    // The page's form is built: a settings field or tube type loses its mark when changed.
    void bindForm(Ui::DeviceForm &form);
    // Refreshes after each click of a mode toggle; connected after the page's own handlers, so
    // it sees the mode the click switched to.
    void followModes();
    // Tooltips and hints for the tube types, modes and restrictions in force now (once the page is built).
    void refresh();
    // Marks what the failing checks are about, shows one alert with every failing check (the
    // last one's message first, as the checks decide, the others below in the order they ran)
    // and then focuses the field the first line names.
    void reportFailures(const ValidationResult &verdict);
    void clearMarks();
    bool isMarked(const QWidget *widget) const { return marked_.contains(widget); }

private:
    // A value typed outside its range is marked at once; Save still runs every check.
    void markIfOutOfRange(QLineEdit *edit);
    // Each field's tooltip: the range its typed value is outside of, its range and lock, and
    // whether it holds an unsent edit.
    void showTips();
    void mark(QWidget *widget);
    void unmark(QWidget *widget);
    QWidget *widgetOf(const CheckSubject &subject) const;
    std::array<QComboBox *, 4> tubeTypes() const; // builds the page

    DevicePage &page_;
    Alerts &alerts_;
    Ui::DeviceForm *form_ = nullptr;
    QSet<const QWidget *> marked_;
    QList<int> shownFacts_; // the ranges, tube types and locks the texts were made for
    QStringList rangeTips_; // each field's range, tube type and lock, made for them
    QHash<const QWidget *, QString> outside_; // the range a field's typed value is outside of
    QStringList shownTips_; // what each field's tooltip shows now
};
