#include "controller/LastTubeTypes.h"

#include "controller/DevicePage.h"
#include "controller/PageContext.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "session/TubeTypeLog.h"
#include "settings/TubeRanges.h"
#include "ui/FormPage.h"

#include <QPushButton>
#include <algorithm>

namespace {

// The logged types of the module in the session, if its last write logged any.
std::optional<TubeTypes> loggedTypes(const ModuleSession &session)
{
    if (!session.knowledge().hasModule())
        return std::nullopt;
    const int serial = eeprom::shownValue(session.knowledge().image(), eeprom::Field::Serial);
    std::optional<TubeTypes> types = tubetypelog::lastOf(tubetypelog::path(session.backupsAndLog().dataFolder()), serial);
    if (types && std::any_of(types->begin(), types->end(), [](int t) { return t <= kNoTypeRow || t >= kTubeTypeCount; }))
        return std::nullopt; // a write without every type named offers nothing to fill in
    return types;
}

// Four equal types shorten to one name: 2, 2, 2, 2 gives that type's name and ×4, while 2, 2, 3, 3
// gives four names joined by commas. The types index the name table unchecked, so they must have
// passed loggedTypes.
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

LastTubeTypes::LastTubeTypes(PageContext &context, DevicePage &device, QObject *parent)
    : QObject(parent), context_(context), device_(device)
{
    // The button joins the device page when its form is built.
    connect(&device_.page(), &FormPage::built, this, &LastTubeTypes::install);
    ModuleSession &session = context_.session;
    connect(&session, &ModuleSession::imageRead, this, &LastTubeTypes::lookUp);
    connect(&session, &ModuleSession::moduleChanged, this, &LastTubeTypes::lookUp);
    connect(&context_.draft, &SettingsDraft::changed, this, &LastTubeTypes::offer);
}

void LastTubeTypes::install()
{
    button_ = new QPushButton;
    button_->setObjectName(QStringLiteral("btnLastTubeTypes"));
    button_->setToolTip(tr("The tube types of this module's last write from this program"));
    button_->hide();
    device_.placeUnderTubeTypes(button_);
    connect(button_, &QPushButton::clicked, this, &LastTubeTypes::use);
    lookUp();
}

QPushButton *LastTubeTypes::button() const
{
    device_.page().build();
    return button_;
}

void LastTubeTypes::lookUp()
{
    logged_ = loggedTypes(context_.session);
    offer();
}

void LastTubeTypes::offer()
{
    if (!button_)
        return; // offered when the page is built
    const std::optional<TubeTypes> &types = logged_;
    const bool shown = types && *types == context_.draft.input(context_.restrictions).tubeType;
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
    const std::optional<TubeTypes> types = logged_;
    if (!types)
        return;
    SettingsDraft &draft = context_.draft;
    const SettingsDraft::Step step(draft, {tr("Using the last tube types")});
    // Different types need each tube's own: individual mode. Each type pulls its tube's bias
    // into range, as choosing it does.
    const bool alike = std::all_of(types->begin(), types->end(), [&](int t) { return t == (*types)[0]; });
    if (!alike)
        draft.setBcapIndividual(true);
    for (int tube = 0; tube < 4; ++tube) {
        draft.setTubeType(tube, (*types)[std::size_t(tube)]);
        device_.doTubeType(tube);
    }
}
