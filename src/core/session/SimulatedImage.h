#pragma once
// A module image on the simulator: a backup or any Intel HEX file of the module, read strictly,
// becomes the simulated module in a state file of its own, so the default simulated module is
// left as it was. The simulator is pointed at it through PK2CMD_SIM_STATE, which every
// programmer run started afterwards takes.
#include "eeprom/EepromImage.h"

#include <QByteArray>
#include <QString>

struct SimulatedImage {
    QString statePath; // the state the simulator now runs on
    QString fault;     // why the file cannot be used, naming the file and its line
    bool ok() const { return fault.isEmpty(); }
};

namespace simulatedimage {

// The simulator's own state: PK2CMD_SIM_STATE, else ~/.local/state/halvorix-sim/module.hex.
QString defaultStatePath();
// The state an image named `name` runs in: images/<name>.state beside the default state (in
// the images folder itself while an image's state is the default).
QString statePathFor(const QString &name);
// A state file's text: sixteen lines of eight two-digit hex bytes, cells 0x00-0x7F.
QByteArray stateText(const EepromImage &image);

} // namespace simulatedimage

// Reads the file strictly and starts the simulated module from it (PK2CMD_SIM_STATE names its
// state from now on); nothing changes when it cannot be used.
SimulatedImage startSimulatorOnImage(const QString &imageFile);
// The same for an image at hand, under a name of its own.
SimulatedImage startSimulatorOnImage(const EepromImage &image, const QString &name);
