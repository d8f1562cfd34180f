// Save: checks the edited settings and has the session send them; the resets, the amplifier
// name and restore send through the same steps.
#include "controller/HalvorixAppDelegate.h"

#include "base/SystemLog.h"
#include "base/WriteProbe.h"
#include "settings/Validation.h"
#include "ui/Alerts.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <exception>

namespace {

// How long the main thread pauses after "Updating Device" shows, before the module is written.
constexpr unsigned long kUpdatePauseMs = 500;

// Reads the settings controls; in common mode first shows tube 1's value (and type) on tubes 2-4.
SettingsInput captureSettings(HalvorixAppDelegate &c)
{
    // The values are read before the fields are rewritten, and settingsInWindow already applies
    // common mode, so the loop only brings the display into line. With tube 1 at 35 and tube 2 at
    // 40, tube 2's field changes to 35, the value already in the result.
    const SettingsInput in = c.settingsInWindow();
    for (int t = 1; t < 4; ++t) {
        if (!in.bcapIndividual) {
            c.txtBCAP[t]->setStringValue(QString::number(in.bcap[0]));
            c.cbTubeType[t]->selectItemAtIndex(in.tubeType[0]);
        }
        if (!in.bciIndividual)
            c.txtBCI[t]->setStringValue(QString::number(in.bci[0]));
    }
    return in;
}

} // namespace

// The bias switch governs both the bias and the tube type, while the BCI values follow their own
// switch; one can be common and the other individual.
SettingsInput HalvorixAppDelegate::settingsInWindow() const
{
    SettingsInput in;
    in.restrictions = restrictions_;
    in.bcapIndividual = btnIndBCAP.state() == 1;
    in.bciIndividual = btnIndBCI.state() == 1;
    for (int t = 0; t < 4; ++t) {
        // In common mode tubes 2-4 take tube 1's value and type, whatever their fields show.
        const int from = in.bcapIndividual ? t : 0;
        in.bcap[t] = txtBCAP[from]->intValue();
        in.tubeType[t] = cbTubeType[from]->indexOfSelectedItem();
        in.bci[t] = txtBCI[in.bciIndividual ? t : 0]->intValue();
    }
    in.audioThreshold = txtAT.intValue();
    in.fcMax = txtFC2.intValue();
    in.fcMin = txtFC1.intValue();
    in.faultTime = txtFT.intValue();
    return in;
}

// The stage only labels the log lines. A failed probe is reported here with its cause, so callers
// just stop on false without an alert of their own.
bool HalvorixAppDelegate::writeProbe(const QString &stage)
{
    const QString probe = nextProbeText();
    const QString hexFile = session_.files().hexFile;
    logIT(QStringLiteral("%1(0): trying save to file %2 of %3\n").arg(stage, hexFile, QStringLiteral("~/halvorix.hex")));
    QString cause;
    const bool readBack = session_.probeHexFile(probe, &cause);
    logIT(QStringLiteral("%1(0): trying save to file %2\n").arg(stage, hexFile));
    if (!readBack)
        alerts_.run({QStringLiteral("Error"),
                           QStringLiteral("Sorry, You do not seem to have permission to run Halvorix, please try "
                                          "again from the account Halvorix was installed in."),
                           QStringLiteral("OK"), QString(), cause});
    return readBack;
}

void HalvorixAppDelegate::doSave(QObject *)
{
    const SettingsInput settings = captureSettings(*this);
    const ValidationResult verdict = validateSettings(settings);
    // The two fields trade values when the verdict asks for it: FC1 at 90 and FC2 at 40 become 40
    // and 90. This comes before the refusal below, so a refused save also leaves them exchanged.
    if (verdict.swapFaultCurrents) {
        txtFC1.setStringValue(QString::number(settings.fcMax));
        txtFC2.setStringValue(QString::number(settings.fcMin));
    }
    if (!verdict.ok()) {
        alerts_.show(QStringLiteral("Halvorix"), verdict.message);
        return;
    }
    // Validation is finished by now, so refused settings never reach the probe or the pause.
    if (!beginUpdate())
        return;
    finishUpdate(session_.writeSettings(storedSettings(settings), recordText()));
}

// Sends the session's image without validating the settings controls. The notes go into their
// field first because recordText reads them from there when the record is made.
void HalvorixAppDelegate::sendImageAsIs(const QString &notes)
{
    txtNotes.setStringValue(notes);
    if (!beginUpdate())
        return;
    finishUpdate(session_.writeImage(session_.image(), recordText()));
}

// Only builds the record's text, stamped with the current UTC time; the argument is ignored.
QString HalvorixAppDelegate::load2Record(int) const
{
    return recordForImage(session_.image(), recordText(), QDateTime::currentDateTimeUtc());
}

RecordText HalvorixAppDelegate::recordText() const
{
    return {txtAmpName.stringValue(), txtNotes.stringValue()};
}

// The first half of a write: after true the caller sends and passes the outcome to finishUpdate.
// The probe comes first, so a failure leaves the actions enabled and the message unchanged.
bool HalvorixAppDelegate::beginUpdate()
{
    if (!writeProbe(QStringLiteral("Save")))
        return false;
    enableActions(false);
    logIT(QStringLiteral("Save(1): Trying to save ... \n"));
    txtMessage.setStringValue(QStringLiteral("Updating Device"));
    session_.restartCount();
    // The sleep blocks the event loop, so without this paint the message would not appear until
    // after the pause.
    paintNow();
    QThread::msleep(kUpdatePauseMs);
    return true;
}

// The outcome is handled in stages: a hex file failure ends here with its alert, a record failure
// is reported but does not stop the rest, and a run in progress ends before anything is loaded
// back.
void HalvorixAppDelegate::finishUpdate(const WriteOutcome &outcome)
{
    const QString &historyFile = session_.files().historyFile;
    if (outcome.result == WriteOutcome::HexFileFailed) {
        alerts_.show(QStringLiteral("Error"), QStringLiteral("Could not write the hex file %1: %2")
                                               .arg(session_.files().hexFile, outcome.hexError));
        return;
    }
    if (!outcome.record.ok()) {
        // The module is written all the same; the technician must know the write has no record.
        alerts_.show(QStringLiteral("Error"), QStringLiteral("Could not add the record to the history file %1: %2")
                                               .arg(historyFile, outcome.record.error));
        systemLog(QStringLiteral("Save(2): history file %1 left unchanged: %2\n").arg(historyFile, outcome.record.error));
    }
    if (outcome.result == WriteOutcome::RunInProgress)
        return; // the run in progress was stopped instead; nothing was programmed
    logIT(QStringLiteral("Save(3): ... loading from records\n"));
    // A failure to load the record back is only logged, because the write has already been dealt
    // with and must not be cut short by it.
    try {
        loadFromRecord(1);
    } catch (const std::exception &e) {
        logIT(QStringLiteral("Save(3): %1\n").arg(QString::fromLocal8Bit(e.what())));
    }
    logIT(QStringLiteral("Save(4): completed, loading back after save\n"));
}
