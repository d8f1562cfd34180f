#include "controller/DataStore.h"

#include "base/TextFile.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace {

constexpr char kRootElement[] = "halvorix-store";
// The most bytes a store file is read with: it holds one empty element.
constexpr qsizetype kMaxStoreBytes = 64 * 1024;

enum StoreErrorCode { OpenFailed = 1, NotAStore = 2, SaveFailed = 3 };

QString tr(const char *text) { return QCoreApplication::translate("DataStore", text); }

AppError storeError(StoreErrorCode code, const QString &description, const QString &reason)
{
    return {QString::fromLatin1(kStoreErrorDomain), code, description, reason};
}

QByteArray emptyStore()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + kRootElement
           + QByteArrayLiteral(" version=\"1\"/>\n");
}

// A store file is well-formed XML whose root element is ours; it holds no objects.
bool isStoreFile(const QByteArray &bytes, QString *problem)
{
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement() && xml.name() == QLatin1String(kRootElement)) {
        xml.skipCurrentElement();
        // Reading goes on past the root's end because an error there, such as a second root
        // element, shows only when the parser reaches it.
        while (!xml.atEnd())
            xml.readNext();
    } else if (!xml.hasError()) {
        *problem = tr("The file is not an application-data store.");
        return false;
    }
    // An empty file ends here too: it has no start element, but the parser has set an error.
    if (xml.hasError()) {
        *problem = xml.errorString();
        return false;
    }
    return true;
}

bool writeStore(const QString &path, QString *problem)
{
    AtomicFileWriter file(path);
    if (!file.open() || !file.write(emptyStore()) || !file.commit()) {
        *problem = file.error();
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<DataStore> DataStore::open(const QString &path, AppError *error)
{
    QString problem;
    // Opened without blocking and read no further than a store can be: a named pipe or a device
    // in the store's place cannot hold up the start.
    FileReader file(path);
    if (file.status() == ReadStatus::Missing) {
        if (!writeStore(path, &problem)) {
            *error = storeError(OpenFailed, tr("The application-data store %1 could not be created.").arg(path),
                                problem);
            return nullptr;
        }
    } else {
        if (!file.ok()) {
            *error = storeError(OpenFailed, tr("The application-data store %1 could not be opened.").arg(path),
                                file.error());
            return nullptr;
        }
        // The extra byte tells a full store from an oversized one: 65536 bytes read pass the size
        // check, 65537 do not.
        QByteArray bytes(kMaxStoreBytes + 1, Qt::Uninitialized);
        const qsizetype read = file.read(bytes.data(), bytes.size());
        if (read < 0) {
            *error = storeError(OpenFailed, tr("The application-data store %1 could not be opened.").arg(path),
                                file.error());
            return nullptr;
        }
        bytes.truncate(read);
        if (read > kMaxStoreBytes)
            problem = tr("The file is larger than an application-data store can be.");
        if (!problem.isEmpty() || !isStoreFile(bytes, &problem)) {
            *error = storeError(NotAStore, tr("The application-data store %1 could not be read.").arg(path),
                                problem);
            return nullptr;
        }
    }
    return std::unique_ptr<DataStore>(new DataStore(path));
}

void DataStore::createContext()
{
    // A second call keeps the existing stack, so its history and the pointers from undoManager()
    // stay valid.
    if (!undo_)
        undo_ = std::make_unique<QUndoStack>();
}

bool DataStore::save(AppError *error)
{
    QString problem;
    if (!writeStore(path_, &problem)) {
        *error = storeError(SaveFailed, tr("The application data could not be saved to %1.").arg(path_), problem);
        return false;
    }
    changed_ = false;
    // The clean mark is the stack's present position, so undoing past it later makes hasChanges()
    // true again.
    if (undo_)
        undo_->setClean();
    return true;
}
