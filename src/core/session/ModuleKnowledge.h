#pragma once
// What the session knows the module holds: the working image, the module as last read, the
// image last sent, and how far the last of them is confirmed. Only the session changes it.
#include "eeprom/EepromImage.h"

#include <QString>
#include <optional>

// What the session knows the module holds.
enum class ModuleHolds {
    Unknown,     // nothing read yet
    AsRead,      // the image last read
    Verified,    // the last write, read back as sent
    NotReadBack, // the programmer said it programmed the last write; nothing confirmed it
    WriteFailed, // the programmer failed the last write or did not answer: anything may be there
};
// In words, for the window and the tool.
QString moduleHoldsText(ModuleHolds holds);

class ModuleKnowledge
{
public:
    // The working image: as last read, with what was last stored into it for sending.
    const EepromImage &image() const { return image_; }
    const std::optional<EepromImage> &lastRead() const { return lastRead_; }
    const std::optional<EepromImage> &lastSent() const { return lastSent_; }
    // What the module holds as far as this session knows: the last read, else the working image.
    const EepromImage &moduleImage() const { return lastRead_ ? *lastRead_ : image_; }
    // Whether a module is at hand: a dump was taken since the start or the module was forgotten.
    bool hasModule() const { return hasModule_; }
    // The module's serial number in decimal, the history's key; empty while no module is at hand.
    QString serialText() const;
    // How far that is known; a write while it is not (NotReadBack, WriteFailed) reads the module first.
    ModuleHolds holds() const { return holds_; }
    bool readsBeforeWriting() const { return holds_ == ModuleHolds::NotReadBack || holds_ == ModuleHolds::WriteFailed; }

private:
    friend class ModuleSession;
    friend class WritePath;
    friend class SessionRuns;

    EepromImage image_{};
    bool hasModule_ = false;
    std::optional<EepromImage> lastRead_;
    std::optional<EepromImage> lastSent_;
    ModuleHolds holds_ = ModuleHolds::Unknown;
};
