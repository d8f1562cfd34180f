#include "programmer/BenchCheck.h"

#include "programmer/Hints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace programmer {

namespace {

QString under(const QString &root, const QString &path)
{
    return root == u"/" ? path : QDir::cleanPath(root + u'/' + path);
}

QString firstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

QString groupName(gid_t gid)
{
#ifdef Q_OS_LINUX
    if (const struct group *g = getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
#endif
    return QString::number(gid);
}

// What the device node lets this user do, and why.
struct NodeAccess {
    bool exists = false;
    bool canOpen = false;
    bool byAcl = false;   // an access-list entry for the user (what the seat's uaccess gives)
    QString owner;        // "root:plugdev 0664"
    gid_t group = 0;
    bool groupMayWrite = false;
    bool userInGroup = false;
};

#ifdef Q_OS_LINUX
// The permissions the node's access list gives the user, if it names them (ACL_USER entries of
// the "system.posix_acl_access" attribute, masked by the group class bits).
std::optional<int> aclPermsFor(const QByteArray &path, uid_t uid, mode_t mode)
{
    char buffer[1024];
    const ssize_t size = getxattr(path.constData(), "system.posix_acl_access", buffer, sizeof buffer);
    if (size < 4)
        return std::nullopt;
    constexpr quint16 kAclUser = 0x02;
    for (ssize_t at = 4; at + 8 <= size; at += 8) {
        quint16 tag = 0, perm = 0;
        quint32 id = 0;
        std::memcpy(&tag, buffer + at, 2);
        std::memcpy(&perm, buffer + at + 2, 2);
        std::memcpy(&id, buffer + at + 4, 4);
        if (tag == kAclUser && id == uid)
            return int(perm) & int((mode >> 3) & 7);
    }
    return std::nullopt;
}
#endif

NodeAccess accessOf(const QString &file, const Identity &who)
{
    NodeAccess access;
#ifdef Q_OS_LINUX
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (stat(path.constData(), &st) != 0)
        return access;
    access.exists = true;
    access.group = st.st_gid;
    access.groupMayWrite = (st.st_mode & 060) == 060;
    access.userInGroup = who.groups.contains(st.st_gid);
    const struct passwd *owner = getpwuid(st.st_uid);
    access.owner = QStringLiteral("%1:%2 %3")
                       .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid),
                            groupName(st.st_gid))
                       .arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    constexpr int kReadWrite = 6;
    if (who.uid == 0) {
        access.canOpen = true;
    } else if (st.st_uid == who.uid) {
        access.canOpen = ((st.st_mode >> 6) & kReadWrite) == kReadWrite;
    } else if (const std::optional<int> perms = aclPermsFor(path, who.uid, st.st_mode)) {
        access.byAcl = true;
        access.canOpen = (*perms & kReadWrite) == kReadWrite;
    } else if (access.userInGroup) {
        access.canOpen = access.groupMayWrite;
    } else {
        access.canOpen = (st.st_mode & kReadWrite) == kReadWrite;
    }
#else
    Q_UNUSED(file)
    Q_UNUSED(who)
#endif
    return access;
}

// A udev rules file that names the PICkit 2; empty when none does.
QString installedUdevRule(const QString &root)
{
    static const QRegularExpression vendor(QStringLiteral("idVendor\\}?\\s*==\\s*\"%1\"").arg(QLatin1String(kPickitVendor)),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression product(QStringLiteral("idProduct\\}?\\s*==\\s*\"%1\"").arg(QLatin1String(kPickitProduct)),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const char *folder : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        const QDir dir(under(root, QString::fromLatin1(folder)));
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.rules")}, QDir::Files, QDir::Name)) {
            QFile rules(file.filePath());
            if (!rules.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(rules.read(64 * 1024));
            if (vendor.match(text).hasMatch() && product.match(text).hasMatch())
                return QString::fromLatin1(folder) + u'/' + file.fileName();
        }
    }
    return {};
}

// Other processes with the node open, or a programmer run still going, as "pid (name)".
QStringList holdersOf(const QString &root, const QString &node)
{
    QStringList holders;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir proc(under(root, QStringLiteral("/proc")));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!digits.match(pid).hasMatch() || pid == self)
            continue;
        const QString name = firstLine(proc.filePath(pid + QStringLiteral("/comm")));
        bool holds = name == u"pk2cmd";
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (holds)
                break;
            holds = !node.isEmpty() && fd.isSymLink() && fd.symLinkTarget() == node;
        }
        if (holds)
            holders.append(QStringLiteral("%1 (%2)").arg(pid, name.isEmpty() ? QStringLiteral("?") : name));
    }
    return holders;
}

Finding finding(const QString &check, Finding::Status status, const QString &seen, const QString &fix = {})
{
    return Finding{check, status, seen, fix};
}

QString installRuleFix()
{
    return QStringLiteral("install the udev rule: echo '%1' | sudo tee %2 && sudo udevadm control --reload && sudo "
                          "udevadm trigger, then plug the PICkit 2 in again")
        .arg(QLatin1String(kUdevRule), QLatin1String(kUdevRulePath));
}

Finding accessFinding(const QString &root, const UsbProgrammer &pickit, const Identity &who, const QString &rule,
                      Finding::Status problem)
{
    const NodeAccess access = accessOf(under(root, pickit.node), who);
    const QString check = QStringLiteral("access");
    if (!access.exists)
        return finding(check, problem, QStringLiteral("its device node %1 is missing").arg(pickit.node),
                       QStringLiteral("unplug the PICkit 2 and plug it in again; if the node stays missing, check "
                                      "that udev runs (systemctl status systemd-udevd)"));
    if (access.canOpen)
        return finding(check, Finding::Status::Ok,
                       QStringLiteral("%1 (%2) can be opened by %3%4")
                           .arg(pickit.node, access.owner, who.name,
                                access.byAcl ? QStringLiteral(", through the seat's access list (uaccess)") : QString()));
    const QString seen = QStringLiteral("%1 (%2) cannot be opened by %3").arg(pickit.node, access.owner, who.name);
    if (access.group != 0 && access.groupMayWrite && !access.userInGroup)
        return finding(check, problem,
                       QStringLiteral("%1: it is given to the group %2, which %3 is not in").arg(seen, groupName(access.group), who.name),
                       QStringLiteral("sudo usermod -aG %1 %2, then log out and in again").arg(groupName(access.group), who.name));
    if (rule.isEmpty())
        return finding(check, problem, QStringLiteral("%1, and no udev rule gives it to this user").arg(seen), installRuleFix());
    return finding(check, problem,
                   QStringLiteral("%1: the udev rule %2 gives the device to the user at the desktop's active seat "
                                  "(uaccess), and this session is not it (logged in over ssh, or at another seat)")
                       .arg(seen, rule),
                   QStringLiteral("run the program from the desktop's own session, or give the device to a group of "
                                  "yours: add GROUP=\"plugdev\", MODE=\"0660\" to the rule in %1 and run sudo usermod "
                                  "-aG plugdev %2")
                       .arg(QLatin1String(kUdevRulePath), who.name));
}

} // namespace

Identity Identity::current()
{
    Identity who;
#ifdef Q_OS_LINUX
    who.uid = getuid();
    who.groups.append(getgid());
    gid_t groups[256];
    const int count = getgroups(256, groups);
    for (int i = 0; i < count; ++i)
        if (!who.groups.contains(groups[i]))
            who.groups.append(groups[i]);
    const struct passwd *user = getpwuid(who.uid);
    who.name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(who.uid);
#endif
    return who;
}

QString deviceRoot()
{
    const QString root = qEnvironmentVariable("HALVORIX_DEVICE_ROOT");
    return root.isEmpty() ? QStringLiteral("/") : root;
}

QList<UsbProgrammer> pickitsOnUsb(const QString &root)
{
    QList<UsbProgrammer> found;
    const QDir devices(under(root, QStringLiteral("/sys/bus/usb/devices")));
    for (const QString &name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString folder = devices.filePath(name);
        if (firstLine(folder + QStringLiteral("/idVendor")).compare(QLatin1String(kPickitVendor), Qt::CaseInsensitive) != 0
            || firstLine(folder + QStringLiteral("/idProduct")).compare(QLatin1String(kPickitProduct), Qt::CaseInsensitive) != 0)
            continue;
        UsbProgrammer pickit;
        pickit.bus = firstLine(folder + QStringLiteral("/busnum")).toInt();
        pickit.device = firstLine(folder + QStringLiteral("/devnum")).toInt();
        pickit.node = QStringLiteral("/dev/bus/usb/%1/%2")
                          .arg(pickit.bus, 3, 10, QLatin1Char('0'))
                          .arg(pickit.device, 3, 10, QLatin1Char('0'));
        found.append(pickit);
    }
    return found;
}

QList<Finding> usbFindings(const QString &root, const Identity &who, bool simulated)
{
    // On the simulated module nothing on USB is needed: what is missing is said, not counted.
    const Finding::Status problem = simulated ? Finding::Status::Note : Finding::Status::Problem;
    const QString notNeeded = simulated ? QStringLiteral(" (the simulated module needs none)") : QString();
    QList<Finding> findings;
    const QList<UsbProgrammer> pickits = pickitsOnUsb(root);
    const QString rule = installedUdevRule(root);
    if (pickits.isEmpty()) {
        findings.append(finding(QStringLiteral("usb"), problem,
                                QStringLiteral("no PICkit 2 on USB (vendor %1, product %2)%3")
                                    .arg(QLatin1String(kPickitVendor), QLatin1String(kPickitProduct), notNeeded),
                                QStringLiteral("plug the PICkit 2 in (lsusb -d %1:%2 lists it once it is seen)")
                                    .arg(QLatin1String(kPickitVendor), QLatin1String(kPickitProduct))));
        findings.append(finding(QStringLiteral("access"), Finding::Status::Note,
                                QStringLiteral("no device node to check, without a PICkit 2 on USB")));
    } else {
        QStringList where;
        for (const UsbProgrammer &pickit : pickits)
            where.append(QStringLiteral("bus %1 device %2").arg(pickit.bus).arg(pickit.device));
        const bool several = pickits.size() > 1;
        findings.append(finding(QStringLiteral("usb"), several ? problem : Finding::Status::Ok,
                                QStringLiteral("%1 PICkit 2 on USB (%2)").arg(pickits.size()).arg(where.join(u", ")),
                                several ? QStringLiteral("unplug all but one: the programmer takes the first it finds")
                                        : QString()));
        findings.append(accessFinding(root, pickits.first(), who, rule, problem));
    }
    if (rule.isEmpty())
        findings.append(finding(QStringLiteral("udev rule"), Finding::Status::Note,
                                QStringLiteral("no udev rule for the PICkit 2 is installed"), installRuleFix()));
    else
        findings.append(finding(QStringLiteral("udev rule"), Finding::Status::Ok, QStringLiteral("installed: %1").arg(rule)));
    const QStringList holders = holdersOf(root, pickits.isEmpty() ? QString() : pickits.first().node);
    if (holders.isEmpty())
        findings.append(finding(QStringLiteral("busy"), Finding::Status::Ok,
                                QStringLiteral("no other process holds the programmer")));
    else
        findings.append(finding(QStringLiteral("busy"), problem,
                                QStringLiteral("held by another process: %1").arg(holders.join(u", ")),
                                QStringLiteral("let its run end, or end it: kill %1")
                                    .arg(holders.first().section(u' ', 0, 0))));
    return findings;
}

Finding programmerFinding(const QString &path, const ProgrammerCheck &check, const QString &howToChoose)
{
    const QString name = QStringLiteral("programmer");
    const QString install = QStringLiteral("install pk2cmd at %1, or %2").arg(path, howToChoose);
    switch (check.result) {
    case ProgrammerCheck::Result::Found:
        break;
    case ProgrammerCheck::Result::Missing:
        return finding(name, Finding::Status::Problem, QStringLiteral("no file at %1").arg(path), install);
    case ProgrammerCheck::Result::NotExecutable:
        return finding(name, Finding::Status::Problem, QStringLiteral("%1 is not an executable file").arg(path),
                       QStringLiteral("sudo chmod 755 %1 if it is pk2cmd; else %2").arg(path, install));
    case ProgrammerCheck::Result::Checking:
    case ProgrammerCheck::Result::NoAnswer:
        return finding(name, Finding::Status::Problem, check.text,
                       QStringLiteral("unplug the PICkit 2 and plug it in again; if %1 is not pk2cmd, %2").arg(path, install));
    }
    QString seen = QStringLiteral("%1 answers the version query: version %2").arg(path, check.version);
    if (check.onUsb)
        seen += QStringLiteral(", PICkit 2 firmware %1").arg(check.firmware);
    else
        seen += QStringLiteral("; it finds no PICkit 2 on USB (%1)").arg(check.firmware);
    return finding(name, Finding::Status::Ok, seen);
}

bool benchReady(const QList<Finding> &findings)
{
    return std::all_of(findings.begin(), findings.end(), [](const Finding &f) { return f.ok(); });
}

QString findingsText(const QList<Finding> &findings)
{
    QString text;
    for (const Finding &f : findings) {
        const char *mark = f.status == Finding::Status::Ok ? "ok     " : f.status == Finding::Status::Note ? "note   " : "PROBLEM";
        text += QStringLiteral("%1 %2: %3\n").arg(QLatin1String(mark), f.check, f.seen);
        if (!f.fix.isEmpty())
            text += QStringLiteral("        fix: %1\n").arg(f.fix);
    }
    text += benchReady(findings) ? QStringLiteral("Ready.\n") : QStringLiteral("Not ready: see the fixes above.\n");
    return text;
}

QJsonObject findingsJson(const QList<Finding> &findings)
{
    QJsonArray list;
    for (const Finding &f : findings) {
        const char *status = f.status == Finding::Status::Ok ? "ok" : f.status == Finding::Status::Note ? "note" : "problem";
        QJsonObject item{{QStringLiteral("check"), f.check},
                         {QStringLiteral("status"), QLatin1String(status)},
                         {QStringLiteral("seen"), f.seen}};
        if (!f.fix.isEmpty())
            item.insert(QStringLiteral("fix"), f.fix);
        list.append(item);
    }
    return {{QStringLiteral("ready"), benchReady(findings)}, {QStringLiteral("findings"), list}};
}

} // namespace programmer
