#include "session/SettingsDraft.h"

#include "session/ModuleSession.h"
#include "settings/CellValues.h"

#include <algorithm>
#include <utility>

using eeprom::Field;

SettingsDraft::SettingsDraft(const ModuleSession &session, QObject *parent) : QObject(parent), session_(session)
{
    // Whether the draft held edits when a write began: its read-back then keeps them (marked
    // until the module holds them); a write of no edits (a hex file, a counter) shows the module.
    connect(&session.runs(), &SessionRuns::stateChanged, this, [this](RunState state) {
        if (state == RunState::Writing || state == RunState::WaitingToReadBack)
            keepOnReadBack_ = hasUnsentEdits();
    });
    connect(&session.runs(), &SessionRuns::runEnded, this, [this](const RunEnd &end) {
        const bool takes = end.purpose == RunPurpose::Read
                           || (end.purpose == RunPurpose::Raw && end.command == programmer::Command::ReadAll)
                           || (end.purpose == RunPurpose::ReadBack && (!keepOnReadBack_ || !hasUnsentEdits()));
        if (end.dump == RunEnd::Accepted && takes)
            takeImage(session_.knowledge().image());
        else
            emit changed(); // the module compared with may have changed
    });
}

std::size_t SettingsDraft::indexOf(Field field)
{
    // A field that is not in kFields gives 12, one past the last index, which setValue tests for
    // before it indexes.
    return std::size_t(std::find(kFields.begin(), kFields.end(), field) - kFields.begin());
}

void SettingsDraft::update(bool changed)
{
    // The parameter hides the signal of the same name, hence the call through this.
    if (changed)
        emit this->changed();
}

void SettingsDraft::setValue(Field field, int value)
{
    const std::size_t at = indexOf(field);
    // In common mode tubes 2-4 follow tube 1 and take no value of their own.
    const bool follower = (at >= 1 && at <= 3 && !bcapIndividual_) || (at >= 5 && at <= 7 && !bciIndividual_);
    if (at >= values_.size() || follower)
        return;
    const bool common = (field == Field::BCAP1 && !bcapIndividual_) || (field == Field::BCI1 && !bciIndividual_);
    const std::array<int, 12> before = values_;
    values_[at] = value;
    // For BCI1 the index is 4, so 5, 6 and 7 take the value too; for BCAP1 it is 0 and they are 1,
    // 2 and 3.
    if (common)
        std::fill_n(values_.begin() + at + 1, 3, value);
    update(values_ != before);
}

void SettingsDraft::setTubeType(int tube, int type)
{
    // In common mode tubes 2-4 take tube 1's type and no type of their own.
    if (tube < 0 || tube > 3 || (tube > 0 && !bcapIndividual_))
        return;
    const std::array<int, 4> before = tubeTypes_;
    if (tube == 0 && !bcapIndividual_)
        tubeTypes_.fill(type);
    else
        tubeTypes_[tube] = type;
    update(tubeTypes_ != before);
}

void SettingsDraft::clearTubeTypes()
{
    const std::array<int, 4> before = tubeTypes_;
    tubeTypes_.fill(0);
    update(tubeTypes_ != before);
}

void SettingsDraft::setBcapIndividual(bool individual)
{
    const std::array<int, 12> values = values_;
    const std::array<int, 4> types = tubeTypes_;
    const bool mode = std::exchange(bcapIndividual_, individual);
    // Going back to common mode discards the separate values: 30, 31, 32, 33 becomes 30 four
    // times. Going to individual mode changes the flag alone, so the tubes start from equal
    // values.
    if (!individual) {
        std::fill_n(values_.begin() + 1, 3, values_[0]);
        tubeTypes_.fill(tubeTypes_[0]);
    }
    update(mode != individual || values != values_ || types != tubeTypes_);
}

void SettingsDraft::setBciIndividual(bool individual)
{
    const std::array<int, 12> values = values_;
    const bool mode = std::exchange(bciIndividual_, individual);
    if (!individual)
        std::fill_n(values_.begin() + 5, 3, values_[4]);
    update(mode != individual || values != values_);
}

void SettingsDraft::setFaultCurrentEditing(bool editing)
{
    // std::exchange stores the new value and returns the old one, so setting the same value twice
    // emits nothing.
    update(std::exchange(faultCurrentEditing_, editing) != editing);
}

void SettingsDraft::setAmpNameEditing(bool editing)
{
    update(std::exchange(ampNameEditing_, editing) != editing);
}

void SettingsDraft::setAmpName(const QString &name)
{
    update(std::exchange(ampName_, name) != name);
}

void SettingsDraft::setNotes(const QString &notes)
{
    update(std::exchange(notes_, notes) != notes);
}

SettingsDraft::Snapshot SettingsDraft::snapshot() const
{
    return {values_, tubeTypes_, bcapIndividual_, bciIndividual_, ampName_, notes_};
}

void SettingsDraft::step(const Snapshot &from, const Snapshot &to)
{
    const Snapshot before = snapshot();
    const auto take = [](auto &part, const auto &was, const auto &now) {
        if (was != now)
            part = now;
    };
    for (std::size_t i = 0; i < values_.size(); ++i)
        take(values_[i], from.values[i], to.values[i]);
    for (std::size_t i = 0; i < tubeTypes_.size(); ++i)
        take(tubeTypes_[i], from.tubeTypes[i], to.tubeTypes[i]);
    take(bcapIndividual_, from.bcapIndividual, to.bcapIndividual);
    take(bciIndividual_, from.bciIndividual, to.bciIndividual);
    take(ampName_, from.ampName, to.ampName);
    take(notes_, from.notes, to.notes);
    // Whatever changed since, tubes 2-4 follow tube 1 in common mode.
    if (!bcapIndividual_) {
        std::fill_n(values_.begin() + 1, 3, values_[0]);
        tubeTypes_.fill(tubeTypes_[0]);
    }
    if (!bciIndividual_)
        std::fill_n(values_.begin() + 5, 3, values_[4]);
    update(snapshot() != before);
}

SettingsDraft::Step::Step(SettingsDraft &draft, StepInfo info)
    : draft_(draft), info_(std::move(info)), before_(draft.snapshot()), outermost_(draft.openSteps_++ == 0)
{
}

SettingsDraft::Step::~Step()
{
    --draft_.openSteps_;
    if (!outermost_)
        return;
    const Snapshot after = draft_.snapshot();
    if (after != before_)
        emit draft_.stepTaken(before_, after, info_);
}

void SettingsDraft::takeImage(const EepromImage &image)
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        values_[i] = eeprom::shownValue(image, kFields[i]);
    const auto equal = [this](std::size_t first) {
        return std::all_of(values_.begin() + first, values_.begin() + first + 4,
                           [&](int v) { return v == values_[first]; });
    };
    bcapIndividual_ = !equal(0);
    bciIndividual_ = !equal(4);
    faultCurrentEditing_ = false;
    takenTubeTypes_ = tubeTypes_;
    emit changed();
    emit imageTaken();
}

void SettingsDraft::revert()
{
    tubeTypes_ = takenTubeTypes_;
    takeImage(session_.knowledge().lastRead().value_or(session_.knowledge().image()));
}

const std::optional<EepromImage> &SettingsDraft::module() const
{
    return session_.knowledge().lastRead();
}

bool SettingsDraft::differs(Field field) const
{
    const std::optional<EepromImage> &read = module();
    // The test of read comes first because the optional is empty before a read and must not be
    // dereferenced then.
    return read && value(field) != eeprom::shownValue(*read, field);
}

bool SettingsDraft::hasUnsentEdits() const
{
    return std::any_of(kFields.begin(), kFields.end(), [this](Field f) { return differs(f); });
}

SettingsInput SettingsDraft::input(Restrictions restrictions) const
{
    SettingsInput in;
    in.restrictions = restrictions;
    in.bcapIndividual = bcapIndividual_;
    in.bciIndividual = bciIndividual_;
    for (int t = 0; t < 4; ++t) {
        // In common mode tubes 2-4 take tube 1's value and type.
        const int from = bcapIndividual_ ? t : 0;
        // The arithmetic relies on the four BCAP and the four BCI enumerators being consecutive
        // and in tube order.
        in.bcap[t] = value(Field(int(Field::BCAP1) + from));
        // takeImage can switch to common mode without touching the tube types, so they may still
        // differ here; index 0 then decides for the four tubes.
        in.tubeType[t] = tubeTypes_[from];
        in.bci[t] = value(Field(int(Field::BCI1) + (bciIndividual_ ? t : 0)));
    }
    in.fcMin = value(Field::FCMin);
    in.fcMax = value(Field::FCMax);
    in.faultTime = value(Field::FT);
    in.audioThreshold = value(Field::AT);
    return in;
}

EepromImage SettingsDraft::imageToSend(Restrictions restrictions) const
{
    return imageForSave(session_.knowledge().lastRead().value_or(session_.knowledge().image()), input(restrictions));
}
