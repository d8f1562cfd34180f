// The programmer check's USB side on a fake machine: a sysfs, /dev, /proc and udev rules tree in
// a scratch folder, judged for a user who is not root (so the verdicts do not depend on who runs
// the tests), and the verdict of the findings taken together.
#include "programmer/BenchCheck.h"
#include "programmer/Hints.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using programmer::Finding;
using Status = Finding::Status;

namespace {

constexpr char kNode[] = "/dev/bus/usb/001/005";

class FakeMachine
{
public:
    QString root() const { return dir_.path(); }

    void write(const QString &path, const QByteArray &text, QFile::Permissions permissions = {}) const
    {
        const QString file = dir_.filePath(path.mid(1));
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        if (permissions)
            QVERIFY(f.setPermissions(permissions));
    }
    // A USB device in sysfs, with its node under /dev.
    void plug(const QString &name, const QByteArray &vendor, int device, QFile::Permissions node) const
    {
        const QString folder = "/sys/bus/usb/devices/" + name;
        write(folder + "/idVendor", vendor + "\n");
        write(folder + "/idProduct", "0033\n");
        write(folder + "/busnum", "1\n");
        write(folder + "/devnum", QByteArray::number(device) + "\n");
        write(QStringLiteral("/dev/bus/usb/001/%1").arg(device, 3, 10, QLatin1Char('0')), {}, node);
    }
    // A process with the node open.
    void holder(int pid, const QByteArray &name) const
    {
        write(QStringLiteral("/proc/%1/comm").arg(pid), name + "\n");
        QDir().mkpath(dir_.filePath(QStringLiteral("proc/%1/fd").arg(pid)));
        QVERIFY(QFile::link(kNode, dir_.filePath(QStringLiteral("proc/%1/fd/7").arg(pid))));
    }
    void installRule() const { write("/usr/lib/udev/rules.d/70-halvorix-pickit2.rules", programmer::kUdevRule); }

private:
    QTemporaryDir dir_;
};

// A user who is not root and does not own the node, in the group the node's file has.
programmer::Identity stranger()
{
    return {4242, {getgid()}, QStringLiteral("tech")};
}

const Finding *findingOf(const QList<Finding> &findings, const QString &check)
{
    for (const Finding &f : findings)
        if (f.check == check)
            return &f;
    return nullptr;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kEveryone = kOwnerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

} // namespace

class TestBenchCheck : public QObject
{
    Q_OBJECT

private slots:
    // Each machine, each finding: its status and words that must be in what it says and its fix.
    void machines_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<bool>("ready");
        QTest::newRow("none / usb") << "none" << "usb" << int(Status::Problem) << QStringList{"no PICkit 2", "04d8", "plug"} << false;
        QTest::newRow("none / access") << "none" << "access" << int(Status::Note) << QStringList{"no device node"} << false;
        QTest::newRow("none / rule") << "none" << "udev rule" << int(Status::Note)
                                     << QStringList{programmer::kUdevRulePath, programmer::kUdevRule, "udevadm"} << false;
        QTest::newRow("other vendor / usb") << "other vendor" << "usb" << int(Status::Problem) << QStringList{"no PICkit 2"} << false;
        QTest::newRow("closed / usb") << "closed" << "usb" << int(Status::Ok) << QStringList{"1 PICkit 2", "bus 1 device 5"} << false;
        QTest::newRow("closed / access") << "closed" << "access" << int(Status::Problem)
                                         << QStringList{kNode, "cannot be opened by tech", "tee", programmer::kUdevRulePath} << false;
        QTest::newRow("closed, rule / access") << "closed, rule" << "access" << int(Status::Problem)
                                               << QStringList{"uaccess", "active seat", "usermod -aG plugdev tech"} << false;
        QTest::newRow("closed, rule / rule") << "closed, rule" << "udev rule" << int(Status::Ok)
                                             << QStringList{"/usr/lib/udev/rules.d/70-halvorix-pickit2.rules"} << false;
        QTest::newRow("open / access") << "open" << "access" << int(Status::Ok) << QStringList{"can be opened by tech"} << true;
        QTest::newRow("open / busy") << "open" << "busy" << int(Status::Ok) << QStringList{"no other process"} << true;
        QTest::newRow("held / busy") << "held" << "busy" << int(Status::Problem) << QStringList{"4711 (other-tool)", "kill 4711"} << false;
        QTest::newRow("programmer run / busy") << "programmer run" << "busy" << int(Status::Problem) << QStringList{"(pk2cmd)"} << false;
        QTest::newRow("two / usb") << "two" << "usb" << int(Status::Problem) << QStringList{"2 PICkit 2", "unplug all but one"} << false;
    }
    void machines()
    {
        QFETCH(QString, machine);
        QFETCH(QString, check);
        QFETCH(int, status);
        QFETCH(QStringList, says);
        QFETCH(bool, ready);
        FakeMachine fake;
        fake.write("/sys/bus/usb/devices/usb1/idVendor", "1d6b\n"); // the root hub is always there
        if (machine == "other vendor")
            fake.plug("1-2", "04d9", 5, kEveryone);
        if (machine.startsWith("closed"))
            fake.plug("1-1", "04D8", 5, kOwnerOnly);
        if (machine == "open" || machine == "held" || machine == "programmer run" || machine == "two")
            fake.plug("1-1", "04d8", 5, kEveryone);
        if (machine == "two")
            fake.plug("1-3", "04d8", 6, kEveryone);
        if (machine.endsWith("rule"))
            fake.installRule();
        if (machine == "held")
            fake.holder(4711, "other-tool");
        if (machine == "programmer run") {
            fake.write("/proc/99/comm", "pk2cmd\n");
            QDir().mkpath(fake.root() + "/proc/99/fd");
        }

        const QList<Finding> findings = programmer::usbFindings(fake.root(), stranger(), false);
        const Finding *found = findingOf(findings, check);
        QVERIFY2(found, qPrintable(programmer::findingsText(findings)));
        QCOMPARE(int(found->status), status);
        for (const QString &word : says)
            QVERIFY2((found->seen + " / " + found->fix).contains(word), qPrintable(found->seen + " / " + found->fix));
        // A problem always comes with its fix; what is fine needs none.
        if (found->status != Status::Note)
            QCOMPARE(found->status == Status::Ok, found->fix.isEmpty());
        QCOMPARE(programmer::benchReady(findings), ready);
    }

    // On the simulated module nothing on USB is needed: nothing missing there is a problem.
    void theSimulatorNeedsNoUsb()
    {
        FakeMachine fake;
        const QList<Finding> findings = programmer::usbFindings(fake.root(), stranger(), true);
        QVERIFY(findingOf(findings, "usb") && findingOf(findings, "access"));
        QCOMPARE(findingOf(findings, "usb")->status, Status::Note);
        QVERIFY(programmer::benchReady(findings));
    }

    // Text and JSON say the same: every finding, its fix, and the verdict.
    void printedFindings()
    {
        const QList<Finding> findings{{"programmer", Status::Ok, "answers", {}},
                                      {"usb", Status::Problem, "no PICkit 2", "plug it in"}};
        const QString text = programmer::findingsText(findings);
        QVERIFY(text.contains("ok      programmer: answers\n"));
        QVERIFY(text.contains("PROBLEM usb: no PICkit 2\n        fix: plug it in\n"));
        QVERIFY(text.endsWith("Not ready: see the fixes above.\n"));
        const QJsonObject json = programmer::findingsJson(findings);
        QCOMPARE(json["ready"].toBool(true), false);
        QCOMPARE(json["findings"].toArray().at(1).toObject()["fix"].toString(), "plug it in");
        QCOMPARE(json["findings"].toArray().at(1).toObject()["status"].toString(), "problem");
    }
};

QTEST_GUILESS_MAIN(TestBenchCheck)
#include "test_bench_check.moc"
