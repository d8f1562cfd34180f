#pragma once
// Binds the device page's settings fields to the settings draft through the core's value table:
// each setting's row names its field and the hint beside it, found by object name when the form
// is built. The binder fills every field from the draft, writes typing into the draft (each
// field's keystrokes one undo step), lets only digits be typed, and marks a field whose value
// differs from the module. Adding a setting is adding its row; nothing here names a field.
#include "eeprom/FieldMap.h"
#include "session/SettingsDraft.h"

#include <QObject>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;
namespace named {
struct NamedValue;
}

class SettingsBinder : public QObject
{
    Q_OBJECT
public:
    explicit SettingsBinder(SettingsDraft &draft, QObject *parent = nullptr);

    struct Bound {
        const named::NamedValue *row;
        QLineEdit *edit;
        QLabel *hint;
        bool marked; // shown as differing from the module
    };
    // The form is built: every setting's field is found and bound.
    void bind(QWidget *form);
    // The bound fields in the table's order (that of the draft's values); none before bind().
    const std::vector<Bound> &fields() const { return fields_; }
    QLineEdit *edit(eeprom::Field field) const;
    QLabel *hint(eeprom::Field field) const;

    // Shows the draft's values; a field whose text means its value ("" for 0, "030") keeps its
    // text unless exactly is set.
    void fill(bool exactly = false);
    // Marks each field whose draft value differs from the module as last read, while a module
    // is shown; true when any does.
    bool mark(bool moduleShown);
    // Enables the field, once bound.
    void setEnabled(eeprom::Field field, bool enabled);
    // The undo step of typing into a field; key is its place in the table.
    static SettingsDraft::StepInfo typing(const QLineEdit &edit, int key);

signals:
    // The technician typed into the field (not the program setting it).
    void typed(QLineEdit *edit);
    // A field's mark of an unsent edit came or went (the guide's tooltips say so).
    void marksChanged();

private:
    const Bound *find(eeprom::Field field) const;

    SettingsDraft &draft_;
    std::vector<Bound> fields_;
};
