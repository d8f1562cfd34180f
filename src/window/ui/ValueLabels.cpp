#include "ui/ValueLabels.h"

#include "history/HistoryRecord.h"
#include "settings/NamedValues.h"
#include "ui_MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

using Ui::MainWindow;
using Label = QLabel *MainWindow::*;
using Edit = QLineEdit *MainWindow::*;

// A value's field, its label (none for a tube of a row: the row's label names the quantity)
// and the unit beside it (none when the layout has no place for one).
struct ValueLabel {
    int recordField;
    Edit field;
    Label label;
    Label unit;
};

constexpr ValueLabel kValueLabels[] = {
    {FieldSerial, &MainWindow::txtSerial, &MainWindow::lblSerial, nullptr},
    {FieldVersion, &MainWindow::txtVer, &MainWindow::lblVer, nullptr},
    {FieldBiasAudio1, &MainWindow::txtBCAP1, nullptr, &MainWindow::lblBCAPUnit1},
    {FieldBiasAudio1 + 1, &MainWindow::txtBCAP2, nullptr, &MainWindow::lblBCAPUnit2},
    {FieldBiasAudio1 + 2, &MainWindow::txtBCAP3, nullptr, &MainWindow::lblBCAPUnit3},
    {FieldBiasAudio1 + 3, &MainWindow::txtBCAP4, nullptr, &MainWindow::lblBCAPUnit4},
    {FieldBiasIdle1, &MainWindow::txtBCI1, nullptr, &MainWindow::lblBCIUnit1},
    {FieldBiasIdle1 + 1, &MainWindow::txtBCI2, nullptr, &MainWindow::lblBCIUnit2},
    {FieldBiasIdle1 + 2, &MainWindow::txtBCI3, nullptr, &MainWindow::lblBCIUnit3},
    {FieldBiasIdle1 + 3, &MainWindow::txtBCI4, nullptr, &MainWindow::lblBCIUnit4},
    {FieldFaultCurrentMin, &MainWindow::txtFC1, &MainWindow::lblFC1, &MainWindow::lblFC1Unit},
    {FieldFaultCurrentMax, &MainWindow::txtFC2, &MainWindow::lblFC2, &MainWindow::lblFC2Unit},
    {FieldFaultTime, &MainWindow::txtFT, &MainWindow::lblFT, &MainWindow::lblFTUnit},
    {FieldAudioThreshold, &MainWindow::txtAT, &MainWindow::lblAT, &MainWindow::lblATUnit},
    {FieldTotalHours, &MainWindow::txtTotal, &MainWindow::lblTotal, nullptr},
    {FieldAudioHours, &MainWindow::txtAudio, &MainWindow::lblAudio, nullptr},
    {FieldIdleHours, &MainWindow::txtIdle, &MainWindow::lblIdle, nullptr},
    {FieldFaultCount1, &MainWindow::txtT1, &MainWindow::lblT1, nullptr},
    {FieldFaultCount1 + 1, &MainWindow::txtT2, &MainWindow::lblT2, nullptr},
    {FieldFaultCount1 + 2, &MainWindow::txtT3, &MainWindow::lblT3, nullptr},
    {FieldFaultCount1 + 3, &MainWindow::txtT4, &MainWindow::lblT4, nullptr},
};

// The rows of four tubes: their label names the quantity without the tube.
struct RowLabel {
    int recordField;
    Label label;
};
constexpr RowLabel kRowLabels[] = {
    {FieldBiasAudio1, &MainWindow::lblBCAP},
    {FieldBiasIdle1, &MainWindow::lblBCI},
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

void applyValueLabels(Ui::MainWindow &ui)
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
