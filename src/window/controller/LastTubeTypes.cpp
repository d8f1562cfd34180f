#include "controller/LastTubeTypes.h"

#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"
#include "session/TubeTypeLog.h"
#include "settings/TubeRanges.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"
#include "ui_DevicePage.h"

#include <QComboBox>
#include <QPushButton>
#include <algorithm>

namespace {

// The logged types of the module in the session, if its last write logged any.
std::optional<TubeTypes> loggedTypes(HalvorixAppDelegate &app)
{
    ModuleSession &session = app.session();
    if (!session.hasModule())
        return std::nullopt;
    const int serial = eeprom::shownValue(session.image(), eeprom::Field::Serial);
    std::optional<TubeTypes> types = tubetypelog::lastOf(tubetypelog::path(session.dataFolder()), serial);
    if (types && std::any_of(types->begin(), types->end(), [](int t) { return t <= kNoTypeRow || t >= kTubeTypeCount; }))
        return std::nullopt; // a write without every type named offers nothing to fill in
    return types;
}

QString typesText(const TubeTypes &types)
{
    const auto name = [](int t) { return QString::fromLatin1(kTubeTypeNames[std::size_t(t)]); };
    if (std::all_of(types.begin(), types.end(), [&](int t) { return t == types[0]; }))
        return QStringLiteral("%1 \u00D74").arg(name(types[0]));
    QStringList names;
    for (int t : types)
        names.append(name(t));
    return names.join(QStringLiteral(", "));
}

} // namespace

LastTubeTypes::LastTubeTypes(HalvorixAppDelegate &app, MainWindow *) : QObject(&app), app_(app)
{
    // The button joins the device page when its form is built.
    connect(&app_.device().page(), &FormPage::built, this, &LastTubeTypes::install);
    ModuleSession &session = app_.session();
    connect(&session, &ModuleSession::imageRead, this, &LastTubeTypes::offer);
    connect(&session, &ModuleSession::moduleChanged, this, &LastTubeTypes::offer);
}

void LastTubeTypes::install()
{
    Ui::DeviceForm &form = app_.device().form();
    button_ = new QPushButton(form.boxTubes);
    button_->setObjectName(QStringLiteral("btnLastTubeTypes"));
    button_->setToolTip(tr("The tube types of this module's last write from this program"));
    button_->hide();
    // In the row left free under the tube types, across the tubes' columns.
    form.layoutTubes->addWidget(button_, 2, 1, 1, 8, Qt::AlignLeft);
    QWidget::setTabOrder(form.cbTubeType4, button_);
    connect(button_, &QPushButton::clicked, this, &LastTubeTypes::use);
    for (ComboBox *combo : app_.device().cbTubeType)
        connect(combo->comboBox(), &QComboBox::currentIndexChanged, this, &LastTubeTypes::offer);
    offer();
}

QPushButton *LastTubeTypes::button() const
{
    app_.device().page().build();
    return button_;
}

void LastTubeTypes::offer()
{
    if (!button_)
        return; // offered when the page is built
    const std::optional<TubeTypes> types = loggedTypes(app_);
    DevicePage &page = app_.device();
    const bool shown = std::all_of(page.cbTubeType.begin(), page.cbTubeType.end(),
                                   [&, tube = 0](const ComboBox *combo) mutable {
                                       return types && combo->indexOfSelectedItem() == (*types)[std::size_t(tube++)];
                                   });
    if (!types || shown) {
        button_->hide();
        return;
    }
    const QString text = tr("Use %1 as last written").arg(typesText(*types));
    button_->setText(text);
    button_->setAccessibleName(text);
    button_->show();
}

void LastTubeTypes::use()
{
    const std::optional<TubeTypes> types = loggedTypes(app_);
    if (!types)
        return;
    DevicePage &page = app_.device();
    const SettingsDraft::Step step(app_.draft(), {tr("Using the last tube types")});
    // Different types need each tube's own list.
    const bool alike = std::all_of(types->begin(), types->end(), [&](int t) { return t == (*types)[0]; });
    if (!alike && page.btnIndBCAP.state() == 0) {
        page.btnIndBCAP.setState(1);
        page.setEditBCAP();
    }
    for (int tube = 0; tube < 4; ++tube) {
        page.cbTubeType[std::size_t(tube)]->selectItemAtIndex((*types)[std::size_t(tube)]);
        page.doTubeType(tube);
    }
}
