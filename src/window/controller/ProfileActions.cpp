#include "controller/ProfileActions.h"

#include "base/IniFile.h"
#include "controller/PageContext.h"
#include "report/ShopSettings.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "settings/NamedValues.h"
#include "settings/SettingsProfile.h"
#include "ui/Alerts.h"
#include "ui/Controls.h"
#include "ui/MainWindow.h"
#include "ui/ProfileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>

namespace {

constexpr char kLastFolder[] = "profiles/lastFolder";
constexpr int kDevicePage = PageContext::kDevicePage;
const QString kFilter = QStringLiteral("Settings profiles (*.json);;All files (*)");

// Puts the settings into the draft, which the device page shows: each tube its own value unless
// the four agree.
void fillDraft(SettingsDraft &draft, const SettingsInput &in)
{
    // Both flags are on while the values go in, so that four differing values can be held, and are
    // settled only afterwards from the values themselves.
    draft.setBcapIndividual(true);
    draft.setBciIndividual(true);
    for (int t = 0; t < 4; ++t)
        draft.setTubeType(t, in.tubeType[std::size_t(t)]);
    // The rows read from a local copy, which leaves the caller's input untouched.
    SettingsInput values = in;
    for (const eeprom::Field field : SettingsDraft::kFields)
        draft.setValue(field, named::rowOf(field)->input(values));
    const auto same = [](const std::array<int, 4> &v) {
        return std::all_of(v.begin(), v.end(), [&](int x) { return x == v[0]; });
    };
    // Differing tube types also count here: bcap of 30, 30, 30, 30 with types 1, 1, 2, 2 still
    // turns the individual lists on, since one shared list could not show both types.
    draft.setBcapIndividual(!same(in.bcap) || !same(in.tubeType));
    // The tube types play no part here: bci of 5, 5, 5, 6 gives true, and 5, 5, 5, 5 gives false.
    draft.setBciIndividual(!same(in.bci));
}

} // namespace

ProfileActions::ProfileActions(PageContext &context, QObject *parent)
    : QObject(parent), context_(context), window_(&context.window)
{
    Ui::MainWindow &ui = window_->ui;
    const struct {
        const char *name;
        QString text, tip;
        void (ProfileActions::*action)();
    } items[] = {
        {"actionExportSettings", tr("E&xport Settings…"), tr("Keep the page's settings and tube types as a profile file"),
         &ProfileActions::exportSettings},
        {"actionApplySettings", tr("&Apply Settings…"), tr("Put a profile's settings into the page, to Save"),
         &ProfileActions::applySettings},
    };
    for (const auto &item : items) {
        auto *action = new QAction(item.text, ui.menuFile);
        action->setObjectName(QLatin1StringView(item.name));
        action->setToolTip(item.tip);
        ui.menuFile->insertAction(ui.actionQuit, action);
        connect(action, &QAction::triggered, this, item.action);
    }
    ui.menuFile->insertSeparator(ui.actionQuit);
}

QString ProfileActions::lastFolder() const
{
    const IniFile settings(programSettingsFile());
    const QString folder = settings.value(QLatin1StringView(kLastFolder)).toString();
    // A remembered folder that has since been removed, or none remembered yet, falls back to the
    // home folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void ProfileActions::rememberFolder(const QString &file)
{
    IniFile settings(programSettingsFile());
    settings.setValue(QLatin1StringView(kLastFolder), QFileInfo(file).absolutePath());
}

bool ProfileActions::pageShowsModule(const QString &title)
{
    if (context_.session.knowledge().lastRead() && context_.pages.indexOfSelectedTabViewItem() == kDevicePage && !context_.session.runs().isRunning())
        return true;
    context_.alerts.show(title, tr("Connect to a module first: the settings are those of the device page."));
    return false;
}

void ProfileActions::exportSettings()
{
    const QString title = tr("Halvorix - Export Settings");
    if (!pageShowsModule(title))
        return;
    // The name is asked for before the path because exportAs builds the suggested file name from
    // it.
    ProfileDialog ask(window_);
    if (ask.exec() != QDialog::Accepted)
        return;
    exportAs(ask.name(), ask.note());
}

bool ProfileActions::exportAs(const QString &name, const QString &note)
{
    const QString suggested = QDir(lastFolder()).filePath(ProfileDialog::fileNameFor(name));
    const QString path =
        context_.alerts.chooseFileToSave(FileRequest::toSave(tr("Export Settings"), suggested, kFilter, window_));
    return !path.isEmpty() && exportTo(path, name, note);
}

bool ProfileActions::exportTo(const QString &path, const QString &name, const QString &note)
{
    const QString title = tr("Halvorix - Export Settings");
    if (!pageShowsModule(title))
        return false;
    QString error;
    if (!writeProfileFile(path, profileFromInput(name, note, context_.draft.input(context_.restrictions)), &error)) {
        context_.alerts.show(title, tr("The profile was not written to %1: %2").arg(path, error));
        return false;
    }
    rememberFolder(path);
    emit noticeGiven(tr("Exported the settings as profile \u201c%1\u201d to %2.").arg(name, path));
    return true;
}

void ProfileActions::applySettings()
{
    if (!pageShowsModule(tr("Halvorix - Apply Settings")))
        return;
    const QString path =
        context_.alerts.chooseFileToOpen(FileRequest::toOpen(tr("Apply Settings"), lastFolder(), kFilter, window_));
    if (!path.isEmpty())
        applyFrom(path);
}

bool ProfileActions::applyFrom(const QString &path)
{
    const QString title = tr("Halvorix - Apply Settings");
    if (!pageShowsModule(title))
        return false;
    const ProfileRead read = readProfileFile(path);
    if (!read.profile) {
        context_.alerts.run({title, tr("The profile was not applied."), QStringLiteral("OK"), {}, read.error});
        return false;
    }
    rememberFolder(path);
    // The restricted editor's locked settings stay as the module holds them: a profile that
    // would change one is refused whole, as the command-line tool refuses it.
    if (context_.restrictions.restrictedEditor) {
        const QStringList locked = lockedChanges(*read.profile, context_.session.knowledge().image());
        if (!locked.isEmpty()) {
            context_.alerts.run({title, tr("The profile was not applied: this build keeps these settings locked."),
                               QStringLiteral("OK"), {}, locked.join(u'\n')});
            return false;
        }
    }
    SettingsDraft &draft = context_.draft;
    const SettingsInput before = draft.input(context_.restrictions);
    SettingsInput after = before;
    applyProfile(*read.profile, after);
    {
        const SettingsDraft::Step step(draft, {tr("Applying profile \u201c%1\u201d").arg(read.profile->name)});
        fillDraft(draft, after);
    }
    const QStringList changes = settingsChanges(before, after);
    const QString name = read.profile->name;
    context_.alerts.run({title,
                       changes.isEmpty()
                           ? tr("The page already holds the settings of profile \u201c%1\u201d.").arg(name)
                           : tr("The settings of profile \u201c%1\u201d are in the page, not sent: Save sends them.")
                                 .arg(name),
                       QStringLiteral("OK"), {}, changes.join(u'\n')});
    emit noticeGiven(
        tr("Applied profile \u201c%1\u201d: %n change(s), not sent.", nullptr, int(changes.size())).arg(name));
    return true;
}
