// The device page's controls, their binding to the settings draft, and Save.
#include "controller/DevicePage.h"

#include "controller/WriteSteps.h"
#include "session/SettingsDraft.h"
#include "session/WriteRequests.h"
#include "settings/CellValues.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui/PageLayout.h"
#include "ui/ValueLabels.h"
#include "ui_DevicePage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <variant>

DevicePage::DevicePage(PageContext &context, WriteSteps &writes) : DevicePage(context, writes, *context.window.ui.tabDevice) {}

DevicePage::DevicePage(PageContext &context, WriteSteps &writes, FormPage &page)
    : context_(context), writes_(writes), page_(page), c_(page), historyBack_(*context.window.ui.tabHistory, "btnBack"),
      historyRefresh_(*context.window.ui.tabHistory, "btnRefresh2"), historyFilter_(*context.window.ui.tabHistory, "btnFilter"),
      historyRestore_(*context.window.ui.tabHistory, "btnRestore"), binder_(context.draft), guide_(*this, context.alerts),
      modes_(context.draft, c_)
{
    page_.setForm([this](QWidget *content) {
        form_ = std::make_unique<Ui::DeviceForm>();
        form_->setupUi(content);
        applyValueLabels(*form_, content);
        scrollDevicePage(*form_);
    });
    connect(&page_, &FormPage::built, this, [this] { bindForm(&context_.window); });
    connect(&context_.actions, &ActionSwitch::switched, this, &DevicePage::showActionsEnabled);
}

// Defined here because the header only forward-declares Ui::DeviceForm, and destroying the
// unique_ptr needs the complete type.
DevicePage::~DevicePage() = default;

const Button &DevicePage::menuButton(MenuButton which) const
{
    switch (which) {
    case MenuButton::Save: return c_.btnSave;
    case MenuButton::Refresh: return c_.btnRefresh;
    case MenuButton::History: return c_.btnHistory;
    case MenuButton::Disconnect: break;
    }
    return c_.btnDisconnect;
}

void DevicePage::setModuleShown(bool shown)
{
    for (Control *box : {&c_.boxInfo, &c_.boxTimer, &c_.boxFault})
        box->setHidden(!shown);
    if (!shown)
        c_.txtSerial.setStringValue(QString());
}

void DevicePage::placeUnderTubeTypes(QPushButton *button)
{
    page_.build();
    button->setParent(form_->boxTubes);
    // In the row left free under the tube types, across the tubes' columns.
    form_->layoutTubes->addWidget(button, 2, 1, 1, 8, Qt::AlignLeft);
    QWidget::setTabOrder(form_->cbTubeType4, button);
}

void DevicePage::bindForm(MainWindow *window)
{
    bindActions(window);
    guide_.bindForm(*form_);
    bindDraft();
    guide_.followModes();
    // What start-up and the runs set before the page was built.
    c_.txtAmpName.setSelectable(false); // the amplifier-name edit mode starts closed
    if (context_.restrictions.restrictedEditor) {
        c_.txtFT.setSelectable(false);
        c_.txtFT.setEditable(false);
        c_.txtFT.setBezeled(false);
        c_.btnEditFC.setHidden(true);
    }
    guide_.refresh();
    showActionsEnabled();
}

void DevicePage::bindDraft()
{
    SettingsDraft &draft = context_.draft;
    // Edits go into the draft; the draft fills the controls. A control showing what the draft
    // does not take (a tube that follows tube 1) is put back at once.
    // Each edit is an undo step; a field's keystrokes join into one. The settings' fields are
    // the binder's; the tube types, name and notes are the page's own.
    binder_.bind(&page_);
    for (int tube = 0; tube < 4; ++tube)
        connect(c_.cbTubeType[tube]->comboBox(), &QComboBox::currentIndexChanged, this, [this, &draft, tube](int index) {
            const SettingsDraft::Step step(draft, choosingTubeType(tube, false));
            draft.setTubeType(tube, index);
            if (index != draft.tubeType(tube))
                showDraft();
        });
    const std::pair<TextField *, void (SettingsDraft::*)(const QString &)> texts[] = {
        {&c_.txtAmpName, &SettingsDraft::setAmpName}, {&c_.txtNotes, &SettingsDraft::setNotes}};
    for (int i = 0; i < 2; ++i)
        connect(texts[i].first->lineEdit(), &QLineEdit::textChanged, this,
                [this, &draft, key = int(binder_.fields().size()) + i, text = texts[i]](const QString &now) {
                    const SettingsDraft::Step step(draft, SettingsBinder::typing(*text.first->lineEdit(), key));
                    (draft.*text.second)(now);
                });
    connect(&draft, &SettingsDraft::changed, this, [this] { showDraft(); });
    connect(&draft, &SettingsDraft::imageTaken, this, [this] { showDraft(true); });
    showDraft();
}

void DevicePage::bindActions(MainWindow *)
{
    const auto on = [this](const Button &button, auto action) {
        connect(button.button(), &QAbstractButton::clicked, this, [widget = button.widget(), action] { action(widget); });
    };
    on(c_.btnRefresh, [this](QObject *) { emit readRequested(); });
    on(c_.btnDisconnect, [this](QObject *) { emit disconnectRequested(); });
    on(c_.btnHistory, [this](QObject *) { emit historyRequested(); });
    on(c_.btnSave, [this](QObject *sender) { doSave(sender); });
    const std::pair<Button *, eeprom::Counter> resets[] = {
        {&c_.btnResetTSH, eeprom::Counter::TSH}, {&c_.btnResetDWA, eeprom::Counter::DWA},
        {&c_.btnResetF1, eeprom::Counter::T1},   {&c_.btnResetF2, eeprom::Counter::T2},
        {&c_.btnResetF3, eeprom::Counter::T3},   {&c_.btnResetF4, eeprom::Counter::T4}};
    for (const auto &[button, counter] : resets)
        on(*button, [this, counter = counter](QObject *) { resetCounter(counter); });
    modes_.bindForm();
    connect(&modes_, &EditModes::ampNameSaveClicked, this, [this] { doSaveAmpName(c_.btnSaveAmpName.widget()); });
    for (int tube = 0; tube < 4; ++tube)
        connect(c_.cbTubeType[tube]->comboBox(), &QComboBox::activated, this, [this, tube] { doTubeType(tube); });
}

SettingsDraft::StepInfo DevicePage::choosingTubeType(int tube, bool joins)
{
    return {tr("Choosing %1").arg(c_.cbTubeType[tube]->comboBox()->accessibleName()), kTubeTypeStepKey + tube, joins};
}

void DevicePage::enableActions(bool flag)
{
    context_.actions.enable(flag);
}

void DevicePage::showActionsEnabled()
{
    const std::optional<bool> enabled = context_.actions.enabled();
    if (!enabled)
        return; // the forms' own states until the first run
    const bool flag = *enabled;
    // In the order the window has always switched them; the history page's buttons among them,
    // the settings' fields by their field. A page not built yet takes the state when it is.
    using F = eeprom::Field;
    const std::array<std::variant<Control *, F>, 35> actionControls{
        &c_.btnSave,     &c_.btnHistory,  &c_.btnRefresh,  &c_.btnDisconnect, &historyBack_, &historyRefresh_, &historyFilter_,
        &historyRestore_,  &c_.btnResetDWA, &c_.btnResetTSH, &c_.btnResetF1,    &c_.btnResetF2,     &c_.btnResetF3,  &c_.btnResetF4,
        &c_.btnEditAmpName, F::BCAP1,     F::BCAP2,     F::BCAP3,       F::BCAP4,        &c_.btnIndBCAP,  &c_.cbTubeType1,
        &c_.cbTubeType2, &c_.cbTubeType3, &c_.cbTubeType4, F::BCI1,        F::BCI2,         F::BCI3,      F::BCI4,
        &c_.btnIndBCI,   F::AT,        F::FT,        F::FCMin,       F::FCMax,        &c_.btnEditFC,   &c_.txtAmpName,
    };
    for (const std::variant<Control *, F> &item : actionControls) {
        if (const F *field = std::get_if<F>(&item))
            binder_.setEnabled(*field, flag);
        else if (Control *control = std::get<Control *>(item); control->isBuilt())
            control->setEnabled(flag);
    }
}

SettingsInput DevicePage::settingsInWindow() const
{
    return context_.draft.input(context_.restrictions);
}

void DevicePage::doSave(QObject *)
{
    SettingsDraft &draft = context_.draft;
    const SettingsInput settings = draft.input(context_.restrictions);
    const ValidationResult verdict = validateSettings(settings);
    if (verdict.swapFaultCurrents) {
        draft.setValue(eeprom::Field::FCMin, settings.fcMax);
        draft.setValue(eeprom::Field::FCMax, settings.fcMin);
    }
    if (!verdict.ok()) {
        guide_.reportFailures(verdict);
        return;
    }
    guide_.clearMarks();
    // The settings over what the module holds (read first when the last write was not read
    // back): what the EEPROM view says a Save sends.
    writes_.send(settingsWrite(settings, writes_.recordText()));
}

void DevicePage::doSaveAmpName(QObject *)
{
    context_.draft.setAmpNameEditing(false);
    // The module's image goes to the module as it is; the name lives in the history record.
    // Settings edited and not saved stay in the draft, still marked, for a Save of their own.
    writes_.sendImageAsIs(QStringLiteral("Updating Amp Serial No"));
    showImage(2);
}

void DevicePage::focusFirstField()
{
    // The first field that takes typing, in tab order.
    QWidget *start = context_.window.ui.sleuthButton;
    for (QWidget *widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (edit && edit->isVisibleTo(&context_.window) && edit->isEnabled() && !edit->isReadOnly()
            && edit->focusPolicy() != Qt::NoFocus) {
            edit->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
