#include "controller/FieldGuide.h"

#include "controller/DevicePage.h"
#include "settings/IntValue.h"
#include "settings/NamedValues.h"
#include "settings/TubeRanges.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui_DevicePage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using eeprom::Field;

// Why a field takes no typing, by what locked it.
enum class Lock { None, FollowsTube1, FaultCurrentsClosed, Restricted };

// The tube whose type sets a field's range (-1: none).
int tubeOf(Field field)
{
    return field >= Field::BCAP1 && field <= Field::BCAP4 ? int(field) - int(Field::BCAP1) : -1;
}

// Indexed by the numeric value of Lock, so the entries must stay in the order of that enum.
constexpr const char *kLockReasons[] = {
    "",
    "Follows tube 1 while Individual is off; turn Individual on to set each tube.",
    "Press Edit beside the fault currents to change them.",
    "The restricted editor keeps this value as the module holds it.",
};

// The range tests rely on BCAP2 to BCAP4 and BCI2 to BCI4 being consecutive in Field. BCAP1 and
// BCI1 stay out because they are the ones being followed.
bool isFollower(Field field)
{
    return (field >= Field::BCAP2 && field <= Field::BCAP4) || (field >= Field::BCI2 && field <= Field::BCI4);
}

Lock lockOf(Field field, const QLineEdit *edit, bool restricted)
{
    if (!edit->isReadOnly())
        return Lock::None;
    if (isFollower(field))
        return Lock::FollowsTube1;
    if (restricted)
        return Lock::Restricted;
    return field == Field::FCMin || field == Field::FCMax ? Lock::FaultCurrentsClosed : Lock::Restricted;
}

// "20–50 mA", or "1–100" for a plain number.
QString rangeText(const ValueRange &range, const char *unit)
{
    const QString span = QStringLiteral("%1\u2013%2").arg(range.low).arg(range.high);
    // An empty unit means a plain number; the pointer itself must not be null.
    return *unit ? QStringLiteral("%1 %2").arg(span, QLatin1StringView(unit)) : span;
}

// The error colour over the field's own background: marked, yet readable on any theme.
QColor errorTint(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor error(0xD3, 0x2F, 0x2F);
    // Two parts background to one part error colour: white gives about (240, 186, 186), black
    // about (70, 16, 16).
    return QColor::fromRgbF((base.redF() * 2 + error.redF()) / 3, (base.greenF() * 2 + error.greenF()) / 3,
                            (base.blueF() * 2 + error.blueF()) / 3);
}

} // namespace

FieldGuide::FieldGuide(DevicePage &page, Alerts &alerts) : page_(page), alerts_(alerts) {}

void FieldGuide::bindForm(Ui::DeviceForm &form)
{
    form_ = &form;
    connect(&page_.binder(), &SettingsBinder::typed, this, [this](QLineEdit *edit) {
        unmark(edit);
        markIfOutOfRange(edit);
    });
    connect(&page_.binder(), &SettingsBinder::marksChanged, this, &FieldGuide::showTips);
    for (QComboBox *combo : tubeTypes()) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo] {
            unmark(combo);
            refresh();
        });
    }
}

void FieldGuide::followModes()
{
    for (QAbstractButton *toggle : {form_->btnIndBCAP, form_->btnIndBCI, form_->btnEditFC})
        connect(toggle, &QAbstractButton::clicked, this, &FieldGuide::refresh);
}

void FieldGuide::refresh()
{
    if (!form_)
        return; // the page is guided once it is built
    const SettingsInput input = page_.settingsInWindow();
    const bool restricted = input.restrictions.restrictedEditor;
    // What the texts are made of: when none of it changed (a read of the same module again),
    // the texts are not made and set again.
    const std::vector<SettingsBinder::Bound> &fields = page_.binder().fields();
    QList<int> facts;
    for (const SettingsBinder::Bound &bound : fields) {
        const Field field = *bound.row->field;
        const std::optional<ValueRange> range = allowedRange(field, input);
        facts << (range ? range->low : -1) << (range ? range->high : -1)
              << (tubeOf(field) >= 0 ? input.tubeType[std::size_t(tubeOf(field))] : -1)
              << int(lockOf(field, bound.edit, restricted));
    }
    if (facts == shownFacts_)
        return;
    shownFacts_ = facts;
    rangeTips_.clear();
    for (const SettingsBinder::Bound &bound : fields) {
        const named::NamedValue &row = *bound.row;
        const Field field = *row.field;
        const int tube = tubeOf(field);
        const std::optional<ValueRange> range = allowedRange(field, input);
        const QString span = range ? rangeText(*range, row.unit) : QString();
        QString tip = QStringLiteral("%1: %2").arg(QString::fromUtf8(named::nameOf(row)), span);
        if (tube >= 0) {
            const int type = input.tubeType[std::size_t(tube)];
            tip += QStringLiteral(" (%1)").arg(type > kNoTypeRow && type < kTubeTypeCount
                                                  ? QString::fromLatin1(kTubeTypeNames[std::size_t(type)])
                                                  : tr("no tube type"));
        }
        QLineEdit *edit = bound.edit;
        const Lock lock = lockOf(field, edit, restricted);
        if (lock != Lock::None)
            tip += u'\n' + tr(kLockReasons[int(lock)]);
        rangeTips_.append(tip);
        QLabel *hint = bound.hint;
        if (hint->text() != span)
            hint->setText(span);
        hint->setToolTip(tip);
        hint->setVisible(true);
    }
    showTips();
}

void FieldGuide::showTips()
{
    const std::vector<SettingsBinder::Bound> &fields = page_.binder().fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const SettingsBinder::Bound &bound = fields[i];
        QStringList lines;
        if (const QString outside = outside_.value(bound.edit); !outside.isEmpty())
            lines << outside;
        if (const QString range = rangeTips_.value(qsizetype(i)); !range.isEmpty())
            lines << range;
        if (bound.marked)
            lines << tr("Changed, not yet saved to the module");
        QString tip = lines.join(u'\n');
        if (shownTips_.value(qsizetype(i)) == tip)
            continue;
        bound.edit->setToolTip(tip);
        if (shownTips_.size() <= qsizetype(i))
            shownTips_.resize(qsizetype(i) + 1);
        shownTips_[qsizetype(i)] = std::move(tip);
    }
}

QWidget *FieldGuide::widgetOf(const CheckSubject &subject) const
{
    if (subject.tubeWithoutType >= 0)
        return tubeTypes()[std::size_t(subject.tubeWithoutType)];
    if (subject.fields.isEmpty())
        return nullptr;
    return page_.binder().edit(subject.fields.first());
}

std::array<QComboBox *, 4> FieldGuide::tubeTypes() const
{
    page_.page().build(); // the page is built, its fields bound
    return {form_->cbTubeType1, form_->cbTubeType2, form_->cbTubeType3, form_->cbTubeType4};
}

void FieldGuide::reportFailures(const ValidationResult &verdict)
{
    clearMarks();
    for (const CheckSubject &subject : verdict.subjects) {
        if (subject.tubeWithoutType >= 0)
            mark(widgetOf(subject));
        for (Field field : subject.fields)
            mark(widgetOf({{field}, -1}));
    }
    // The checks decide which message leads; the others follow in the order the checks ran.
    QStringList others = verdict.messages;
    if (!others.isEmpty())
        others.removeLast();
    alerts_.run({QStringLiteral("Halvorix"), verdict.message, QStringLiteral("OK"), QString(), others.join(u'\n')});
    QWidget *named = verdict.subjects.isEmpty() ? nullptr : widgetOf(verdict.subjects.last());
    if (named && named->isVisible() && named->isEnabled()) {
        named->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(named))
            edit->selectAll();
    }
}

void FieldGuide::markIfOutOfRange(QLineEdit *edit)
{
    for (const SettingsBinder::Bound &bound : page_.binder().fields()) {
        if (bound.edit != edit)
            continue;
        // The range as the tube types and modes set it; the value as typed.
        const std::optional<ValueRange> range = allowedRange(*bound.row->field, page_.settingsInWindow());
        const int value = leadingInt(edit->text());
        if (!range || edit->text().trimmed().isEmpty() || (value >= range->low && value <= range->high))
            return;
        mark(edit);
        outside_.insert(edit, tr("Outside its range: %1").arg(rangeText(*range, bound.row->unit)));
        showTips();
        return;
    }
}

void FieldGuide::mark(QWidget *widget)
{
    // A second mark would mix the tint from an already tinted palette and deepen it.
    if (!widget || marked_.contains(widget))
        return;
    marked_.insert(widget);
    const QColor tint = errorTint(widget->palette());
    if (qobject_cast<QLineEdit *>(widget)) {
        // A style sheet, since the field's palette is the locked or unlocked look it keeps.
        widget->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(tint.name()));
    } else {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Button, tint);
        palette.setColor(QPalette::Base, tint);
        widget->setPalette(palette);
    }
}

void FieldGuide::unmark(QWidget *widget)
{
    if (!marked_.remove(widget))
        return;
    if (outside_.remove(widget))
        showTips();
    if (qobject_cast<QLineEdit *>(widget))
        widget->setStyleSheet(QString());
    else
        widget->setPalette(QPalette());
}

void FieldGuide::clearMarks()
{
    // Iterates over a copy, because unmark removes entries from marked_ during the loop.
    const QSet<const QWidget *> marked = marked_;
    for (const QWidget *widget : marked)
        unmark(const_cast<QWidget *>(widget));
}
