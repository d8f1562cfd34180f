#include "session/ModuleKnowledge.h"

#include "eeprom/FieldMap.h"

QString moduleHoldsText(ModuleHolds holds)
{
    switch (holds) {
    case ModuleHolds::Unknown: return QStringLiteral("Not read yet");
    case ModuleHolds::AsRead: return QStringLiteral("As read");
    case ModuleHolds::Verified: return QStringLiteral("Written and verified");
    case ModuleHolds::NotReadBack: return QStringLiteral("Written, not read back: the next write reads the module first");
    case ModuleHolds::WriteFailed:
        return QStringLiteral("The last write failed: the next write reads the module first");
    }
    return {};
}

QString ModuleKnowledge::serialText() const
{
    return hasModule_ ? QString::number(eeprom::shownValue(image_, eeprom::Field::Serial)) : QString();
}
