#pragma once
// The device page's controls, each made with the page and found by its object name when the
// form is built. Only the page and its parts (EditModes) hold them; the rest of the window goes
// through the page's functions, and the settings' values through SettingsBinder.
#include "ui/Controls.h"

#include <array>

class FormPage;

struct DeviceControls {
    explicit DeviceControls(FormPage &form) : page(form) {}
    DeviceControls(const DeviceControls &) = delete;
    DeviceControls &operator=(const DeviceControls &) = delete;

    FormPage &page;
    TextField txtNotes{page, "txtNotes"}, txtAmpName{page, "txtAmpName"};
    TextField txtBCAP1{page, "txtBCAP1"}, txtBCAP2{page, "txtBCAP2"}, txtBCAP3{page, "txtBCAP3"}, txtBCAP4{page, "txtBCAP4"};
    TextField txtBCI1{page, "txtBCI1"}, txtBCI2{page, "txtBCI2"}, txtBCI3{page, "txtBCI3"}, txtBCI4{page, "txtBCI4"};
    TextField txtAT{page, "txtAT"}, txtFT{page, "txtFT"}, txtFC1{page, "txtFC1"}, txtFC2{page, "txtFC2"};
    TextField txtVer{page, "txtVer"}, txtSerial{page, "txtSerial"};
    TextField txtTotal{page, "txtTotal"}, txtAudio{page, "txtAudio"}, txtIdle{page, "txtIdle"};
    TextField txtT1{page, "txtT1"}, txtT2{page, "txtT2"}, txtT3{page, "txtT3"}, txtT4{page, "txtT4"};
    Button btnSave{page, "btnSave"}, btnDisconnect{page, "btnDisconnect"}, btnRefresh{page, "btnRefresh"},
        btnHistory{page, "btnHistory"};
    Button btnResetTSH{page, "btnResetTSH"}, btnResetDWA{page, "btnResetDWA"}, btnResetF1{page, "btnResetF1"},
        btnResetF2{page, "btnResetF2"}, btnResetF3{page, "btnResetF3"}, btnResetF4{page, "btnResetF4"};
    Button btnEditAmpName{page, "btnEditAmpName"}, btnSaveAmpName{page, "btnSaveAmpName"};
    Button btnIndBCAP{page, "btnIndBCAP"}, btnIndBCI{page, "btnIndBCI"}, btnEditFC{page, "btnEditFC"};
    ComboBox cbTubeType1{page, "cbTubeType1"}, cbTubeType2{page, "cbTubeType2"}, cbTubeType3{page, "cbTubeType3"},
        cbTubeType4{page, "cbTubeType4"};
    Control boxInfo{page, "boxInfo"}, boxTimer{page, "boxTimer"}, boxFault{page, "boxFault"};

    // Per-tube controls, tube 1 first, for what walks the four tubes.
    const std::array<TextField *, 4> txtBCAP{&txtBCAP1, &txtBCAP2, &txtBCAP3, &txtBCAP4};
    const std::array<TextField *, 4> txtBCI{&txtBCI1, &txtBCI2, &txtBCI3, &txtBCI4};
    const std::array<TextField *, 4> txtT{&txtT1, &txtT2, &txtT3, &txtT4};
    const std::array<TextField *, 2> txtFC{&txtFC1, &txtFC2};
    const std::array<ComboBox *, 4> cbTubeType{&cbTubeType1, &cbTubeType2, &cbTubeType3, &cbTubeType4};
};
