#pragma once
// What the technician is editing, beside the module as the session last read it: the values a
// Save would send (shown units), the common/individual bias modes, the fault-current edit mode,
// the tube types, the amplifier name and its edit mode, the notes, and which values differ from
// the module.
// The window's controls show the draft and write their edits into it; Save, the unsent-edit
// marks and the views that compare with the module read it, never a control.
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "settings/Restrictions.h"
#include "settings/Validation.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class ModuleSession;

class SettingsDraft : public QObject
{
    Q_OBJECT
public:
    // The settings values, in the order of the window's settings fields (tab order).
    static constexpr std::array<eeprom::Field, 12> kFields{
        eeprom::Field::BCAP1, eeprom::Field::BCAP2, eeprom::Field::BCAP3, eeprom::Field::BCAP4,
        eeprom::Field::BCI1,  eeprom::Field::BCI2,  eeprom::Field::BCI3,  eeprom::Field::BCI4,
        eeprom::Field::FCMin, eeprom::Field::FCMax, eeprom::Field::FT,    eeprom::Field::AT};

    // A draft beside the session's module. A technician's read puts the module into it; the
    // read-back of a write begun with edits leaves it alone, so an edit the module did not
    // take stays unsent (and marked) while one it took no longer differs.
    explicit SettingsDraft(const ModuleSession &session, QObject *parent = nullptr);

    // What an undo step puts back: everything the technician edits but the fault-current edit
    // mode, which is a lock rather than a setting.
    struct Snapshot {
        std::array<int, 12> values{};
        std::array<int, 4> tubeTypes{};
        bool bcapIndividual = true;
        bool bciIndividual = true;
        QString ampName;
        QString notes;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const;
    // Undo and redo: each part that differs between `from` and `to` takes its value in `to`;
    // what changed otherwise since (a read, a name looked up) is left as it is.
    void step(const Snapshot &from, const Snapshot &to);

    // What a step is called and whether it joins the step before it: the keystrokes of one field
    // make one step, and so do a tube type chosen and the bias it pulls into range.
    struct StepInfo {
        QString what;
        int key = -1;      // steps of one key may join; -1 never joins
        bool joins = false;
    };
    // A technician's edit: every change made to the draft while it lives is one step, given by
    // stepTaken when the outermost Step ends (none when nothing changed). A change outside a Step
    // is the program's (a read, the record's notes) and no step.
    class Step
    {
    public:
        Step(SettingsDraft &draft, StepInfo info);
        ~Step();
        Step(const Step &) = delete;
        Step &operator=(const Step &) = delete;

    private:
        SettingsDraft &draft_;
        StepInfo info_;
        Snapshot before_;
        bool outermost_;
    };

    int value(eeprom::Field field) const { return values_[indexOf(field)]; }
    // In common mode tube 1's bias is every tube's.
    void setValue(eeprom::Field field, int value);
    int tubeType(int tube) const { return tubeTypes_[tube]; }
    // In common bias-with-audio mode tube 1's type is every tube's.
    void setTubeType(int tube, int type);
    void clearTubeTypes();
    // Common mode (false) gives tubes 2-4 tube 1's value, and for bias with audio its type.
    bool bcapIndividual() const { return bcapIndividual_; }
    void setBcapIndividual(bool individual);
    bool bciIndividual() const { return bciIndividual_; }
    void setBciIndividual(bool individual);
    bool faultCurrentEditing() const { return faultCurrentEditing_; }
    void setFaultCurrentEditing(bool editing);
    // Whether the amplifier's name is open for typing (closed: shown, not edited).
    bool ampNameEditing() const { return ampNameEditing_; }
    void setAmpNameEditing(bool editing);
    const QString &ampName() const { return ampName_; }
    void setAmpName(const QString &name);
    const QString &notes() const { return notes_; }
    void setNotes(const QString &notes);

    // Takes the settings the image holds; each bias quantity in common mode when its four
    // values are equal. Tube types, name and notes stay; the fault-current edit mode ends.
    void takeImage(const EepromImage &image);
    // Back to the module as last read (the session's working image before any read), with the
    // tube types the draft had when it last took an image: a profile's types go with its values.
    void revert();

    // The module as last read; none before the first read.
    const std::optional<EepromImage> &module() const;
    // Whether the value differs from the module as last read (never before a read).
    bool differs(eeprom::Field field) const;
    bool hasUnsentEdits() const;
    // The settings as a Save takes them.
    SettingsInput input(Restrictions restrictions) const;
    // The image a Save would send: the module as last read (the session's working image before
    // any read) with the draft's settings over it.
    EepromImage imageToSend(Restrictions restrictions) const;

signals:
    // Any part of the draft changed, or the module it is compared with did.
    void changed();
    // The draft took an image's settings (after changed): controls show them as numbers again.
    void imageTaken();
    // A technician's edit ended (see Step).
    void stepTaken(const SettingsDraft::Snapshot &before, const SettingsDraft::Snapshot &after,
                   const SettingsDraft::StepInfo &info);

private:
    static std::size_t indexOf(eeprom::Field field);
    void update(bool changed);

    const ModuleSession &session_;
    std::array<int, 12> values_{};
    std::array<int, 4> tubeTypes_{};
    bool bcapIndividual_ = true;
    bool bciIndividual_ = true;
    bool faultCurrentEditing_ = false;
    bool ampNameEditing_ = false;
    bool keepOnReadBack_ = false;
    int openSteps_ = 0;
    std::array<int, 4> takenTubeTypes_{}; // the tube types when the draft last took an image
    QString ampName_;
    QString notes_;
};
