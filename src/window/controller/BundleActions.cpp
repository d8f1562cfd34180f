#include "controller/BundleActions.h"

#include "controller/PageContext.h"
#include "programmer/VersionQuery.h"
#include "report/ShopSettings.h"
#include "session/ModuleSession.h"
#include "support/SupportBundle.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"
#include "ui/SupportBundleDialog.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QStatusBar>

BundleActions::BundleActions(PageContext &context, std::function<QString()> howToChoose, QObject *parent)
    : QObject(parent), context_(context), howToChoose_(std::move(howToChoose)), window_(&context.window)
{
    auto *action = new QAction(tr("Save Support &Bundle\u2026"), window_);
    action->setObjectName(QStringLiteral("actionSupportBundle"));
    action->setToolTip(tr("One file with what a maker needs to help: versions, settings, the last programmer runs "
                          "and a module's records and backups"));
    window_->ui.menuHelp->insertAction(window_->ui.actionAbout, action);
    connect(action, &QAction::triggered, this, &BundleActions::start);
}

void BundleActions::start()
{
    const QString path = context_.session.programmerPick().path();
    if (!query_) {
        query_ = new programmer::VersionQuery(context_.session.programmerQueue(), this);
        connect(query_, &programmer::VersionQuery::answered, this, [this](const programmer::ProgrammerCheck &check) {
            showList(bundle::versionAnswer(context_.session.programmerPick().path(), check));
        });
    }
    // The query waits in the session's programmer queue for a run in progress, as every query does.
    window_->statusBar()->showMessage(tr("Asking the programmer for its version\u2026"), 5000);
    query_->start(path, howToChoose_());
}

void BundleActions::showList(const QString &programmerVersion)
{
    window_->statusBar()->clearMessage();
    ModuleSession &session = context_.session;
    QList<int> serials = session.backupsAndLog().backups().serials();
    std::optional<int> chosen;
    if (session.knowledge().hasModule()) {
        chosen = session.knowledge().serialText().toInt();
        if (!serials.contains(*chosen))
            serials.append(*chosen);
        std::sort(serials.begin(), serials.end());
    }
    const bundle::Sources base{session.files().historyFile, session.backupsAndLog().dataFolder(), programSettingsFile(), std::nullopt,
                               programmerVersion};
    auto collect = [base](std::optional<int> serial) {
        bundle::Sources sources = base;
        sources.serial = serial;
        return bundle::collect(sources);
    };
    auto save = [this](const QList<bundle::Entry> &entries, QWidget *dialog) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
        const QString path = context_.alerts.chooseFileToSave(FileRequest::toSave(
            tr("Save Support Bundle"), QDir::home().filePath(QStringLiteral("halvorix-support-%1.tar.gz").arg(stamp)),
            tr("Support bundle (*.tar.gz);;All files (*)"), dialog));
        if (path.isEmpty())
            return false;
        QString error;
        if (!bundle::save(path, entries, &error)) {
            context_.alerts.show(tr("Halvorix"), tr("The support bundle %1 was not written: %2").arg(path, error));
            return false;
        }
        window_->statusBar()->showMessage(tr("Support bundle written: %1").arg(path), 10000);
        return true;
    };
    auto *dialog = new SupportBundleDialog(serials, chosen, collect, save, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
