#pragma once
#include <QStringList>

// The object names of the action controls, in the order the window switches them together.
inline const QStringList kActionControls{
    "btnSave",     "btnHistory",  "btnRefresh",  "btnDisconnect",  "btnBack",     "btnRefresh2", "btnFilter",
    "btnRestore",  "btnResetDWA", "btnResetTSH", "btnResetF1",     "btnResetF2",  "btnResetF3",  "btnResetF4",
    "btnEditAmpName", "txtBCAP1", "txtBCAP2",    "txtBCAP3",       "txtBCAP4",    "btnIndBCAP",  "cbTubeType1",
    "cbTubeType2", "cbTubeType3", "cbTubeType4", "txtBCI1",        "txtBCI2",     "txtBCI3",     "txtBCI4",
    "btnIndBCI",   "txtAT",       "txtFT",       "txtFC1",         "txtFC2",      "btnEditFC",   "txtAmpName",
};
