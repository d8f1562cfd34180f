// Save: checks the edited settings, stores them into the image, writes the hex file and a
// history record, and programs the module from the hex file.
#include "controller/HalvorixAppDelegate.h"

#include "base/BuildOptions.h"
#include "base/SystemLog.h"
#include "base/WriteProbe.h"
#include "settings/Validation.h"
#include "eeprom/EepromImage.h"
#include "eeprom/FieldMap.h"
#include "history/HistoryFile.h"
#include "history/TextFile.h"
#include "ui/Alerts.h"

#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <exception>

namespace {

// How long the main thread pauses after "Updating Device" shows, before the module is written.
constexpr unsigned long kUpdatePauseMs = 500;

const QString kDevice = QStringLiteral("/PPIC16F883");

// Reads the settings controls; in common mode first shows tube 1's value (and type) on tubes 2-4.
SettingsInput captureSettings(HalvorixAppDelegate &c)
{
    SettingsInput in;
    in.zktEnabled = ZKTenabled;
    in.bcapIndividual = c.btnIndBCAP.state() == 1;
    in.bciIndividual = c.btnIndBCI.state() == 1;

    in.bcap[0] = c.txtBCAP1.intValue();
    if (in.bcapIndividual) {
        for (int t = 1; t < 4; ++t)
            in.bcap[t] = c.txtBCAP[t]->intValue();
    } else {
        for (int t = 1; t < 4; ++t) {
            c.txtBCAP[t]->setStringValue(QString::number(in.bcap[0]));
            in.bcap[t] = in.bcap[0];
        }
        for (int t = 1; t < 4; ++t)
            c.cbTubeType[t]->selectItemAtIndex(c.cbTubeType1.indexOfSelectedItem());
    }
    for (int t = 0; t < 4; ++t)
        in.tubeType[t] = c.cbTubeType[t]->indexOfSelectedItem();

    in.bci[0] = c.txtBCI1.intValue();
    for (int t = 1; t < 4; ++t) {
        if (in.bciIndividual) {
            in.bci[t] = c.txtBCI[t]->intValue();
        } else {
            c.txtBCI[t]->setStringValue(QString::number(in.bci[0]));
            in.bci[t] = in.bci[0];
        }
    }
    in.audioThreshold = c.txtAT.intValue();
    in.fcMax = c.txtFC2.intValue();
    in.fcMin = c.txtFC1.intValue();
    in.faultTime = c.txtFT.intValue();
    return in;
}

} // namespace

bool HalvorixAppDelegate::writeProbe(const QString &stage)
{
    dataFile = expandTilde(dataFileName);
    const QString probe = nextProbeText();
    logIT(QStringLiteral("%1(0): trying save to file %2 of %3\n").arg(stage, dataFile, dataFileName));
    const bool readBack = probeRoundTrip(dataFile, probe);
    logIT(QStringLiteral("%1(0): trying save to file %2\n").arg(stage, dataFile));
    if (!readBack)
        showAlert(QStringLiteral("Error"),
                  QStringLiteral("Sorry, You do not seem to have permission to run Halvorix, please try again "
                                 "from the account Halvorix was installed in."));
    return readBack;
}

void HalvorixAppDelegate::doSave(QObject *)
{
    // The flag lasts for this one call, whichever way it ends.
    const auto clearResetting = qScopeGuard([] { JustResetting = false; });

    ValidationResult verdict;
    SettingsInput settings;
    if (!JustResetting) {
        settings = captureSettings(*this);
        verdict = validateSettings(settings);
        if (verdict.swapFaultCurrents) {
            txtFC1.setStringValue(QString::number(settings.fcMax));
            txtFC2.setStringValue(QString::number(settings.fcMin));
        }
    }
    if (!verdict.ok()) {
        showAlert(QStringLiteral("Halvorix"), verdict.message);
        return;
    }
    if (!writeProbe(QStringLiteral("Save")))
        return;

    enableActions(false);
    logIT(QStringLiteral("Save(1): Trying to save ... \n"));
    txtMessage.setStringValue(QStringLiteral("Updating Device"));
    countTimes = 0;
    QThread::msleep(kUpdatePauseMs);

    if (!JustResetting)
        eeprom::storeSettings(EEPROM, storedSettings(settings));

    dataFile = expandTilde(dataFileName);
    QString writeError;
    if (!writeFileAtomically(dataFile, load2string(1).toUtf8(), &writeError)) {
        // Never program the module from whatever the file held before.
        showAlert(QStringLiteral("Error"), QStringLiteral("Could not write the hex file %1: %2").arg(dataFile, writeError));
        return;
    }

    recordFile = expandTilde(recordFileName);
    const InsertOutcome added = insertRecordAtTop(recordFile, load2Record(1));
    if (added.result == InsertOutcome::WriteFailed)
        showAlert(QStringLiteral("Error"),
                  QStringLiteral("Could not add the record to the history file %1: %2").arg(recordFile, added.error));
    else if (!added.ok())
        systemLog(QStringLiteral("Save(2): history file %1 left unchanged: %2\n").arg(recordFile, added.error));

    const QString fileArgument = QStringLiteral("-F") + dataFile;
    const QStringList writeArguments{kDevice, QStringLiteral("-ME"), fileArgument};
    if (findRunning) {
        runProgrammer(writeArguments); // stops the run in progress; nothing is programmed
        return;
    }
    logIT(QStringLiteral("Save(2): File: %1\n").arg(fileArgument));
    runProgrammer(writeArguments);

    logIT(QStringLiteral("Save(3): ... loading from records\n"));
    try {
        loadFromRecord(1);
    } catch (const std::exception &e) {
        logIT(QStringLiteral("Save(3): %1\n").arg(QString::fromLocal8Bit(e.what())));
    }
    logIT(QStringLiteral("Save(4): completed, loading back after save\n"));
}
