#pragma once
// What the tool prints: the module's values by name, as text or as one JSON object, and the
// history records.
#include "eeprom/EepromImage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Every value of the table in its shown unit, and the amplifier name the history holds for the
// serial number (null when it holds none).
QJsonObject valuesObject(const EepromImage &image, const std::optional<QString> &ampName);
// The same as aligned lines: key, value with its unit, what it is.
QString valuesText(const EepromImage &image, const std::optional<QString> &ampName);

// One history record: its line number in the file (0 for the newest) and its fields.
struct HistoryEntry {
    int number = 0;
    QStringList fields;
};

// The records as the window's history list shows them, one to a line.
QString historyText(const QList<HistoryEntry> &entries);
// The records as a JSON array of objects named like the values; numbers stay numbers.
QJsonArray historyArray(const QList<HistoryEntry> &entries);

// A JSON document as printed, ending with a line break.
QByteArray jsonText(const QJsonObject &object);
QByteArray jsonText(const QJsonArray &array);
