#include "session/SessionHistory.h"

#include "eeprom/FieldMap.h"
#include "history/HistoryRecord.h"

QString recordForImage(const EepromImage &image, const RecordText &text, const QDateTime &time)
{
    using eeprom::Field;
    const auto shown = [&image](Field field) { return eeprom::shownValue(image, field); };
    RecordValues v;
    v.time = time;
    v.serial = shown(Field::Serial);
    v.version = shown(Field::Version);
    v.ampName = text.ampName;
    v.notes = text.notes;
    for (int t = 0; t < 4; ++t) {
        v.bcap[t] = shown(Field(int(Field::BCAP1) + t));
        v.bci[t] = shown(Field(int(Field::BCI1) + t));
        v.t[t] = shown(Field(int(Field::T1) + t));
    }
    v.fc1 = shown(Field::FCMin);
    v.fc2 = shown(Field::FCMax);
    v.ft = shown(Field::FT);
    v.at = shown(Field::AT);
    v.total = shown(Field::TSH);
    v.audio = shown(Field::DWA);
    v.idle = eeprom::idleHours(image);
    return formatRecord(v);
}

SessionHistory::Added SessionHistory::add(const EepromImage &image, const RecordText &text)
{
    Added added;
    added.line = recordForImage(image, text, QDateTime::currentDateTimeUtc());
    if (text.keep)
        added.record = insertRecordAtTop(path_(), added.line);
    else
        added.record.result = InsertOutcome::NotAsked;
    if (added.record.ok())
        emit recordWritten(added.line);
    // No write goes without its record unless that was chosen, here or before.
    if (text.keep && !added.record.ok()) {
        if (!text.writeWithoutRecord || !text.writeWithoutRecord(added.record.error)) {
            added.goOn = false;
            return added;
        }
        added.record.result = InsertOutcome::NotAsked;
    }
    return added;
}
