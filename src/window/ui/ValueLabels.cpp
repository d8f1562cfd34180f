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
using Edit = QLineEdit *Form::*;

// A value's field, its label (none for a tube of a row, whose label names the quantity, and
// for a counter, whose text names it) and the unit beside it (none when the layout has no
// place for one).
struct ValueLabel {
    int recordField;
    Edit field;
    Label label;
    Label unit;
};

constexpr ValueLabel kValueLabels[] = {
    {FieldSerial, &Form::txtSerial, &Form::lblSerial, nullptr},
    {FieldVersion, &Form::txtVer, &Form::lblVer, nullptr},
    {FieldBiasAudio1, &Form::txtBCAP1, nullptr, &Form::lblBCAPUnit1},
    {FieldBiasAudio1 + 1, &Form::txtBCAP2, nullptr, &Form::lblBCAPUnit2},
    {FieldBiasAudio1 + 2, &Form::txtBCAP3, nullptr, &Form::lblBCAPUnit3},
    {FieldBiasAudio1 + 3, &Form::txtBCAP4, nullptr, &Form::lblBCAPUnit4},
    {FieldBiasIdle1, &Form::txtBCI1, nullptr, &Form::lblBCIUnit1},
    {FieldBiasIdle1 + 1, &Form::txtBCI2, nullptr, &Form::lblBCIUnit2},
    {FieldBiasIdle1 + 2, &Form::txtBCI3, nullptr, &Form::lblBCIUnit3},
    {FieldBiasIdle1 + 3, &Form::txtBCI4, nullptr, &Form::lblBCIUnit4},
    {FieldFaultCurrentMin, &Form::txtFC1, &Form::lblFC1, &Form::lblFC1Unit},
    {FieldFaultCurrentMax, &Form::txtFC2, &Form::lblFC2, &Form::lblFC2Unit},
    {FieldFaultTime, &Form::txtFT, &Form::lblFT, &Form::lblFTUnit},
    {FieldAudioThreshold, &Form::txtAT, &Form::lblAT, &Form::lblATUnit},
    {FieldTotalHours, &Form::txtTotal, nullptr, nullptr},
    {FieldAudioHours, &Form::txtAudio, nullptr, nullptr},
    {FieldIdleHours, &Form::txtIdle, nullptr, nullptr},
    {FieldFaultCount1, &Form::txtT1, nullptr, nullptr},
    {FieldFaultCount1 + 1, &Form::txtT2, nullptr, nullptr},
    {FieldFaultCount1 + 2, &Form::txtT3, nullptr, nullptr},
    {FieldFaultCount1 + 3, &Form::txtT4, nullptr, nullptr},
};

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
    {FieldAudioHours, "Driven With Audio: %1", "the hours the amplifier was played with audio above the threshold"},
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

void applyValueLabels(Ui::DeviceForm &ui)
{
    for (const ValueLabel &value : kValueLabels) {
        const named::NamedValue &row = *named::rowOfRecordField(value.recordField);
        const QString name = QString::fromUtf8(named::nameOf(row));
        (ui.*value.field)->setAccessibleName(name);
        if (value.recordField >= FieldTotalHours) {
            const CounterText &counter = counterOf(value.recordField);
            fitWidestText(ui.*value.field, counterText(value.recordField, widestValue(row)));
            (ui.*value.field)->setToolTip(QStringLiteral("%1: %2.").arg(named::labelOf(row), QLatin1StringView(counter.meaning)));
        }
        if (value.label)
            (ui.*value.label)->setText(name);
        if (value.unit) {
            QLabel *unit = ui.*value.unit;
            unit->setText(QString::fromUtf8(row.unit));
            unit->setVisible(*row.unit != '\0');
        }
    }
    for (const RowLabel &label : kRowLabels)
        (ui.*label.label)->setText(named::quantityNameOf(*named::rowOfRecordField(label.recordField)));
}
