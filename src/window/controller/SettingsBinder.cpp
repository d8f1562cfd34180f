#include "controller/SettingsBinder.h"

#include "settings/IntValue.h"
#include "settings/NamedValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <algorithm>

SettingsBinder::SettingsBinder(SettingsDraft &draft, QObject *parent) : QObject(parent), draft_(draft) {}

void SettingsBinder::bind(QWidget *form)
{
    // Only digits: no value is negative or has a fraction, and "30.5" would be sent as 30.
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (const named::NamedValue &row : named::kNamedValues) {
        if (row.kind != named::Kind::Setting)
            continue;
        auto *edit = form->findChild<QLineEdit *>(QLatin1StringView(row.control));
        auto *hint = form->findChild<QLabel *>(QLatin1StringView(row.unitLabel));
        const int key = int(fields_.size());
        fields_.push_back({&row, edit, hint, false});
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { emit typed(edit); });
        // A field showing what the draft does not take (a tube that follows tube 1) is put back.
        connect(edit, &QLineEdit::textChanged, this, [this, edit, key, field = *row.field] {
            const SettingsDraft::Step step(draft_, typing(*edit, key));
            draft_.setValue(field, leadingInt(edit->text()));
            if (leadingInt(edit->text()) != draft_.value(field))
                fill();
        });
    }
}

const SettingsBinder::Bound *SettingsBinder::find(eeprom::Field field) const
{
    const auto bound = std::find_if(fields_.begin(), fields_.end(), [field](const Bound &b) { return b.row->field == field; });
    return bound == fields_.end() ? nullptr : &*bound;
}

QLineEdit *SettingsBinder::edit(eeprom::Field field) const
{
    const Bound *bound = find(field);
    return bound ? bound->edit : nullptr;
}

QLabel *SettingsBinder::hint(eeprom::Field field) const
{
    const Bound *bound = find(field);
    return bound ? bound->hint : nullptr;
}

void SettingsBinder::fill(bool exactly)
{
    for (const Bound &bound : fields_) {
        const int value = draft_.value(*bound.row->field);
        const QString text = QString::number(value);
        if (leadingInt(bound.edit->text()) != value || (exactly && bound.edit->text() != text))
            bound.edit->setText(text);
    }
}

bool SettingsBinder::mark(bool moduleShown)
{
    bool any = false, changed = false;
    for (Bound &bound : fields_) {
        const bool unsent = moduleShown && draft_.differs(*bound.row->field);
        any = any || unsent;
        if (std::exchange(bound.marked, unsent) == unsent)
            continue; // the field shows it already
        changed = true;
        QLineEdit *edit = bound.edit;
        edit->setProperty("unsent", unsent); // for the style; the draft says what is unsent
        QFont font = edit->font();
        font.setBold(unsent);
        edit->setFont(font);
    }
    if (changed)
        emit marksChanged();
    return any;
}

void SettingsBinder::setEnabled(eeprom::Field field, bool enabled)
{
    if (QLineEdit *bound = edit(field); bound && bound->isEnabledTo(bound->parentWidget()) != enabled)
        bound->setEnabled(enabled);
}

SettingsDraft::StepInfo SettingsBinder::typing(const QLineEdit &edit, int key)
{
    return {tr("Typing in %1").arg(edit.accessibleName()), key, true};
}
