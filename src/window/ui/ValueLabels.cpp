#include "ui/ValueLabels.h"

#include "history/HistoryRecord.h"
#include "settings/NamedValues.h"
#include "ui_DevicePage.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

using Form = Ui::DeviceForm;
using Label = QLabel *Form::*;
using Edit = QLineEdit *Form::*;

// A value's field, its label (none for a tube of a row: the row's label names the quantity)
// and the unit beside it (none when the layout has no place for one).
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
    {FieldTotalHours, &Form::txtTotal, &Form::lblTotal, nullptr},
    {FieldAudioHours, &Form::txtAudio, &Form::lblAudio, nullptr},
    {FieldIdleHours, &Form::txtIdle, &Form::lblIdle, nullptr},
    {FieldFaultCount1, &Form::txtT1, &Form::lblT1, nullptr},
    {FieldFaultCount1 + 1, &Form::txtT2, &Form::lblT2, nullptr},
    {FieldFaultCount1 + 2, &Form::txtT3, &Form::lblT3, nullptr},
    {FieldFaultCount1 + 3, &Form::txtT4, &Form::lblT4, nullptr},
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

// The widest text a value's field can be asked to show: its cells all set, and for the idle
// hours (total minus audio, no cells of its own) the total's widest as a negative difference.
QString widestText(const named::NamedValue &row)
{
    const eeprom::Field field = row.field.value_or(eeprom::Field::TSH);
    const long long widest = (1LL << (8 * eeprom::fieldMap[std::size_t(field)].width)) - 1;
    return named::valueText(row, row.field ? int(widest) : int(-widest));
}

// A read-only field shows the end of a text wider than itself ("34 h" for 1234 h): it is made
// wide enough for any value it can hold.
void fitWidestValue(QLineEdit *edit, const named::NamedValue &row)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int kLineEditTextMargin = 2; // QLineEdit's own space either side of its text
    const QSize text(edit->fontMetrics().horizontalAdvance(widestText(row)) + 2 * kLineEditTextMargin
                         + margins.left() + margins.right(),
                     edit->fontMetrics().height());
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

} // namespace

void applyValueLabels(Ui::DeviceForm &ui)
{
    for (const ValueLabel &value : kValueLabels) {
        const named::NamedValue &row = *named::rowOfRecordField(value.recordField);
        const QString name = QString::fromUtf8(named::nameOf(row));
        (ui.*value.field)->setAccessibleName(name);
        if (value.recordField >= FieldTotalHours)
            fitWidestValue(ui.*value.field, row);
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
