#include "history/RecordFields.h"

QString recordFieldLabel(int index)
{
    if (index < 0 || index >= kRecordFieldCount)
        return {};
    const RecordFieldInfo &field = kRecordFields[index];
    const QString name = QString::fromUtf8(field.name);
    return *field.unit ? QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(field.unit)) : name;
}
