#pragma once
// The programmer check: what stands between this user and a working programmer, each finding a
// line of what was seen and, where something is wrong, the fix as a command or a file to
// install. The USB side reads sysfs, /dev and /proc under a root folder (normally "/"), so tests
// can hand it a fake tree; the tool and the window add the version query and the instance lock.
#include "programmer/VersionQuery.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include <sys/types.h>

namespace programmer {

// The PICkit 2's USB identity.
inline constexpr char kPickitVendor[] = "04d8";
inline constexpr char kPickitProduct[] = "0033";
// Where a hand-installed udev rule goes.
inline constexpr char kUdevRulePath[] = "/etc/udev/rules.d/70-halvorix-pickit2.rules";

struct Finding {
    enum class Status { Ok, Note, Problem };
    QString check;  // what was looked at: "programmer", "usb", "access", "udev rule", "busy", "instance", "module"
    Status status = Status::Ok;
    QString seen;   // what was seen
    QString fix;    // for a problem (or a note): a command to run or a file to install
    bool ok() const { return status != Status::Problem; }
};

// A PICkit 2 found in sysfs.
struct UsbProgrammer {
    int bus = 0;
    int device = 0;
    QString node; // its device node as the system names it ("/dev/bus/usb/001/005")
};

// Who asks: the user whose access to the device node counts.
struct Identity {
    uid_t uid = 0;
    QList<gid_t> groups; // the primary group first
    QString name;
    static Identity current();
};

// The folder under which sysfs, /dev, /proc and the udev rules are looked for: "/" normally,
// HALVORIX_DEVICE_ROOT when it is set (a fake tree, for tests and for trying the check).
QString deviceRoot();

// The PICkit 2s on USB, in the order sysfs lists them.
QList<UsbProgrammer> pickitsOnUsb(const QString &root);

// What the machine says about a PICkit 2 on USB, its device node and who holds it.
// simulated: the programmer is the simulator, which needs none of it (no finding is a problem).
QList<Finding> usbFindings(const QString &root, const Identity &who, bool simulated);

// The version query's answer about the executable at path as a finding; howToChoose ends the
// fix: how this program lets another programmer be chosen.
Finding programmerFinding(const QString &path, const ProgrammerCheck &check, const QString &howToChoose);

// Whether the bench is ready: no finding is a problem.
bool benchReady(const QList<Finding> &findings);
// One line per finding, the fix indented under it, and the verdict last.
QString findingsText(const QList<Finding> &findings);
QJsonObject findingsJson(const QList<Finding> &findings);

} // namespace programmer
