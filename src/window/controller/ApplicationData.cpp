// The application-data store: the folder rule, lazy creation of the model, store and context,
// the save action and every decision of the quit path.
#include "controller/ApplicationData.h"

#include "base/SystemLog.h"
#include "controller/DataStore.h"
#include "ui/Alerts.h"
#include "ui/MainWindow.h"

#include <QDir>
#include <QStandardPaths>
#include <QStatusBar>

#include <filesystem>
#include <system_error>

namespace {

constexpr char kErrorDomain[] = "YOUR_ERROR_DOMAIN";
constexpr int kSavedMessageMs = 4000; // how long the status bar says "Saved"
constexpr char kFileErrorDomain[] = "HalvorixFiles";
constexpr char kStoreFileName[] = "Halvorix.storedata";

AppError fileError(const std::error_code &code, const QString &description)
{
    return {QString::fromLatin1(kFileErrorDomain), code.value(), description, QString::fromStdString(code.message())};
}

// Makes sure the application-data folder is there: a file in its place or a folder that cannot be
// made is presented, and the answer is false.
bool ensureFolder(const QString &folder, Alerts &alerts)
{
    namespace fs = std::filesystem;
    std::error_code queried;
    const fs::file_status status = fs::status(folder.toStdString(), queried);
    if (!queried) {
        if (fs::is_directory(status))
            return true;
        alerts.presentError(
            {QString::fromLatin1(kErrorDomain), 101,
             ApplicationData::tr("Expected a folder to store application data, found a file (%1).").arg(folder),
             {}});
        return false;
    }
    if (queried != std::errc::no_such_file_or_directory) {
        alerts.presentError(fileError(queried, ApplicationData::tr("The folder %1 could not be examined.").arg(folder)));
        return false;
    }
    std::error_code created;
    fs::create_directories(folder.toStdString(), created);
    if (created) {
        alerts.presentError(fileError(created, ApplicationData::tr("The folder %1 could not be created.").arg(folder)));
        return false;
    }
    return true;
}

} // namespace

ApplicationData::ApplicationData(Alerts &alerts, MainWindow &window, QObject *parent)
    : QObject(parent), alerts_(alerts), window_(window)
{
}

ApplicationData::~ApplicationData() = default;

QString ApplicationData::applicationFilesDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Halvorix");
}

bool ApplicationData::managedObjectModel()
{
    // The data model is built in and holds no entity, so it is always there.
    return true;
}

DataStore *ApplicationData::persistentStoreCoordinator()
{
    if (store_)
        return store_.get();
    if (!managedObjectModel()) {
        systemLog(QStringLiteral("%1:%2 No model to generate a store from")
                      .arg(QLatin1String(metaObject()->className()), QLatin1String("persistentStoreCoordinator")));
        return nullptr;
    }
    const QString folder = applicationFilesDirectory();
    if (!ensureFolder(folder, alerts_))
        return nullptr;
    AppError error;
    store_ = DataStore::open(QDir(folder).filePath(QLatin1String(kStoreFileName)), &error);
    if (!store_)
        alerts_.presentError(error); // nothing kept: the next call tries again
    return store_.get();
}

DataStore *ApplicationData::managedObjectContext()
{
    if (store_ && store_->hasContext())
        return store_.get();
    DataStore *coordinator = persistentStoreCoordinator();
    if (!coordinator) {
        alerts_.presentError({QString::fromLatin1(kErrorDomain), 9999, tr("Failed to initialize the store"),
                               tr("There was an error building up the data file.")});
        return nullptr;
    }
    coordinator->createContext();
    return coordinator;
}

QUndoStack *ApplicationData::windowWillReturnUndoManager(QObject *)
{
    DataStore *context = managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

void ApplicationData::saveAction(QObject *)
{
    DataStore *context = managedObjectContext();
    if (!context)
        return;
    if (!context->commitEditing())
        systemLog(QStringLiteral("%1:%2 unable to commit editing before saving")
                      .arg(QLatin1String(metaObject()->className()), QLatin1String("saveAction")));
    AppError error;
    if (context->save(&error))
        window_.statusBar()->showMessage(tr("Saved"), kSavedMessageMs);
    else
        alerts_.presentError(error);
}

ApplicationData::TerminateReply ApplicationData::applicationShouldTerminate()
{
    if (!store_ || !store_->hasContext())
        return TerminateReply::Now;
    DataStore &context = *store_;
    if (!context.commitEditing()) {
        systemLog(QStringLiteral("%1:%2 unable to commit editing to terminate")
                      .arg(QLatin1String(metaObject()->className()), QLatin1String("applicationShouldTerminate")));
        return TerminateReply::Cancel;
    }
    if (!context.hasChanges())
        return TerminateReply::Now;
    AppError error;
    if (context.save(&error))
        return TerminateReply::Now;
    if (alerts_.presentError(error))
        return TerminateReply::Cancel;

    AlertRequest question;
    question.title = QStringLiteral("Halvorix");
    question.message = tr("Could not save changes while quitting. Quit anyway?");
    question.informativeText = tr("Quitting now will lose any changes you have made since the last successful save");
    question.defaultButton = tr("Quit anyway");
    question.alternateButton = tr("Cancel");
    return alerts_.run(question) == 1 ? TerminateReply::Now : TerminateReply::Cancel;
}
