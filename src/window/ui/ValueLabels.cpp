#include "ui/ValueLabels.h"

#include "history/HistoryRecord.h"
#include "settings/NamedValues.h"
#include "ui_DevicePage.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <iterator>

namespace {

using Form = Ui::DeviceForm;
using Label = QLabel *Form::*;

// The rows of four tubes: their label names the quantity without the tube.
struct RowLabel {
    int recordField;
    Label label;
};
constexpr RowLabel kRowLabels[] = {
    {FieldBiasAudio1, &Form::lblBCAP},
    {FieldBiasIdle1, &Form::lblBCI},
};

// The counters' texts and what each counts, for its tooltip.
struct CounterText {
    int recordField;
    const char *format;
    const char *meaning;
};
constexpr CounterText kCounterTexts[] = {
    {FieldTotalHours, "Total Service Hours: %1", "the hours the module has been switched on"},
    {FieldAudioHours, "Driven With Audio: %1", "the hours the amplifier was driven with an audio signal"},
    {FieldIdleHours, "Total Idle Hours: %1", "the total service hours minus the hours driven with audio"},
    {FieldFaultCount1, "T1: %1", "the faults the module has counted on tube 1"},
    {FieldFaultCount1 + 1, "T2: %1", "the faults the module has counted on tube 2"},
    {FieldFaultCount1 + 2, "T3: %1", "the faults the module has counted on tube 3"},
    {FieldFaultCount1 + 3, "T4: %1", "the faults the module has counted on tube 4"},
};

const CounterText &counterOf(int recordField)
{
    return *std::find_if(std::begin(kCounterTexts), std::end(kCounterTexts),
                         [recordField](const CounterText &c) { return c.recordField == recordField; });
}

// The widest value a counter's field can be asked to show: its cells all set, and for the idle
// hours (total minus audio, no cells of its own) the total's widest as a negative difference.
int widestValue(const named::NamedValue &row)
{
    const eeprom::Field field = row.field.value_or(eeprom::Field::TSH);
    const long long widest = (1LL << (8 * eeprom::fieldMap[std::size_t(field)].width)) - 1;
    return row.field ? int(widest) : int(-widest);
}

// A read-only field shows the end of a text wider than itself: it is made wide enough for any
// value it can hold.
void fitWidestText(QLineEdit *edit, const QString &widest)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int kLineEditTextMargin = 2; // QLineEdit's own space either side of its text
    const QSize text(edit->fontMetrics().horizontalAdvance(widest) + 2 * kLineEditTextMargin
                         + margins.left() + margins.right(),
                     edit->fontMetrics().height());
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

} // namespace

QString counterText(int recordField, int value)
{
    return QString::fromLatin1(counterOf(recordField).format).arg(value);
}

void applyValueLabels(Ui::DeviceForm &ui, QWidget *form)
{
    const auto named = [form](const char *name) { return name ? form->findChild<QLabel *>(QLatin1StringView(name)) : nullptr; };
    for (const named::NamedValue &row : named::kNamedValues) {
        auto *field = form->findChild<QLineEdit *>(QLatin1StringView(row.control));
        const QString name = QString::fromUtf8(named::nameOf(row));
        field->setAccessibleName(name);
        if (row.kind == named::Kind::Counter) {
            const CounterText &counter = counterOf(row.recordField);
            fitWidestText(field, counterText(row.recordField, widestValue(row)));
            field->setToolTip(QStringLiteral("%1: %2.").arg(named::labelOf(row), QLatin1StringView(counter.meaning)));
        }
        if (QLabel *label = named(row.label))
            label->setText(name);
        if (QLabel *unit = named(row.unitLabel)) {
            unit->setText(QString::fromUtf8(row.unit));
            unit->setVisible(*row.unit != '\0');
        }
    }
    for (const RowLabel &label : kRowLabels)
        (ui.*label.label)->setText(named::quantityNameOf(*named::rowOfRecordField(label.recordField)));
}
