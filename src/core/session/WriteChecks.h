#pragma once
// The checks every image passes before it is sent to the module, whichever way it came (Save,
// a reset, a restore, a backup or a hex file written back, the command-line tool), and the rule
// for the module's running counters when an image from elsewhere is written back.
#include "eeprom/EepromImage.h"
#include "settings/Restrictions.h"

#include <QString>
#include <QStringList>
#include <array>

// What the editor that sends the image allows.
struct WriteChecks {
    std::array<int, 4> tubeTypes{}; // the tube type chosen for each tube (0: no type)
    Restrictions restrictions;      // the restricted editor: tube types required, its ranges and locks
};

// Which running counters (service hours, hours with audio, the fault counters) a write sends.
enum class CounterRule {
    FromImage,  // the image's: an image taken from the module (Save, a reset), or counters rolled back on purpose
    KeepModule, // the module's own, as last read: an older image does not turn them back
};

struct ImageVerdict {
    QStringList messages; // every check that failed, in the order they ran: the locks first
    QString message;      // the one a person is shown: the last failing settings check, as Save shows it
    bool ok() const { return messages.isEmpty(); }
};

// Checks the settings of the image to be sent as Save checks them (each tube with its own value
// and the tube type given for it), and in the restricted editor also refuses a change to a
// setting it locks. module is what the module holds; an image whose settings are the module's
// own (a reset, a new amplifier name) is never refused.
ImageVerdict checkImage(const EepromImage &toSend, const EepromImage &module, const WriteChecks &checks);

// True when every setting of the two images is alike.
bool sameSettings(const EepromImage &a, const EepromImage &b);

// The image as it would be sent under the rule: with KeepModule the counters' cells are the module's.
EepromImage withCounters(const EepromImage &image, const EepromImage &module, CounterRule rule);

// The image with its bias copies (0x40-0x5F) made from its own settings, so that no copy the
// checks never saw is sent.
EepromImage withCopiesOfSettings(const EepromImage &image);
