// Forms the history record of what the window shows, for the update to put at the top of the file.
#include "controller/HalvorixAppDelegate.h"

#include "history/HistoryRecord.h"

#include <QDateTime>

QString HalvorixAppDelegate::load2Record(int) const
{
    RecordValues v;
    v.time = QDateTime::currentDateTimeUtc();
    v.serial = txtSerial.intValue();
    v.version = txtVer.intValue();
    v.ampName = txtAmpName.stringValue();
    v.notes = txtNotes.stringValue();
    for (int t = 0; t < 4; ++t) {
        v.bcap[t] = txtBCAP[t]->intValue();
        v.bci[t] = txtBCI[t]->intValue();
        v.t[t] = txtT[t]->intValue();
    }
    v.fc1 = txtFC1.intValue();
    v.fc2 = txtFC2.intValue();
    v.ft = txtFT.intValue();
    v.at = txtAT.intValue();
    v.total = txtTotal.intValue();
    v.audio = txtAudio.intValue();
    v.idle = txtIdle.intValue();
    return formatRecord(v);
}
