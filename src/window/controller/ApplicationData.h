#pragma once
// The application-data store behind File > Save and the quit path: made on first use in the
// application-data folder, saved on request, and saved (or asked about) before the program quits.
#include <QObject>
#include <QString>
#include <memory>

class Alerts;
class DataStore;
class MainWindow;
class QUndoStack;

class ApplicationData : public QObject
{
    Q_OBJECT
public:
    ApplicationData(Alerts &alerts, MainWindow &window, QObject *parent = nullptr);
    ~ApplicationData() override;

    enum class TerminateReply { Now, Cancel };
    QString applicationFilesDirectory() const;
    bool managedObjectModel();
    DataStore *persistentStoreCoordinator();
    DataStore *managedObjectContext();
    QUndoStack *windowWillReturnUndoManager(QObject *window);
    void saveAction(QObject *sender);
    TerminateReply applicationShouldTerminate();

private:
    Alerts &alerts_;
    MainWindow &window_;
    std::unique_ptr<DataStore> store_;
};
