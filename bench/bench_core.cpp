// Per-call costs of the core steps of a read: reading the dump, showing its fields, writing
// the hex text; and one full read without a window for counting instructions.
#include "BenchApp.h"

#include "eeprom/DumpReader.h"
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "eeprom/HexWriter.h"

#include <QFile>
#include <QProcess>

namespace {

// The simulator's dump of the factory module, as the program receives it.
const QString &dumpText()
{
    static const QString text = [] {
        QProcess sim;
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(QStringLiteral(HALVORIX_SIM_PATH), {QStringLiteral("/PPIC16F883"), QStringLiteral("-GE0-7F")});
        sim.waitForFinished(15000);
        return QString::fromUtf8(sim.readAll());
    }();
    return text;
}

void BM_ReadDump(benchmark::State &state)
{
    EepromImage image{};
    const QString &text = dumpText();
    for (auto _ : state) {
        const bool ok = eeprom::readDump(text, image);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_ReadDump)->Name("readDump (simulator dump)")->Unit(benchmark::kMicrosecond);

void BM_LoadFields(benchmark::State &state)
{
    BenchApp &app = sharedApp();
    EepromImage image{};
    eeprom::readDump(dumpText(), image);
    app.controller->session().loadImage(image);
    for (auto _ : state)
        app.controller->device().loadFields(2);
}
BENCHMARK(BM_LoadFields)->Name("loadFields(2) (offscreen window)")->Unit(benchmark::kMicrosecond);

void BM_HexText(benchmark::State &state)
{
    EepromImage image{};
    eeprom::readDump(dumpText(), image);
    for (auto _ : state) {
        const QString hex = eeprom::hexText(image);
        benchmark::DoNotOptimize(hex.data());
    }
}
BENCHMARK(BM_HexText)->Name("hexText")->Unit(benchmark::kMicrosecond);

} // namespace

// One read without a window: the dump into an image, every field decoded to the text the
// window shows, and the hex text. Kept out of line so callgrind can count just this call.
[[gnu::noinline]] qsizetype benchOneFullRead(const QString &dump)
{
    EepromImage image{};
    if (!eeprom::readDump(dump, image))
        return -1;
    qsizetype shown = 0;
    for (const eeprom::FieldSpec &row : eeprom::fieldMap)
        shown += QString::number(eeprom::shownValue(image, row.id)).size();
    shown += QString::number(eeprom::idleHours(image)).size();
    return shown + eeprom::hexText(image).size();
}

int runOneFullRead(const QString &dumpPath)
{
    QFile file(dumpPath);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    return benchOneFullRead(QString::fromUtf8(file.readAll())) > 0 ? 0 : 1;
}
