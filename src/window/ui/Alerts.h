#pragma once
// Modal alerts go through one interface, so tests can record what was asked and answer it.
#include <QString>

struct AlertRequest
{
    QString title;
    QString message;
    QString defaultButton = QStringLiteral("OK");
    QString alternateButton;   // empty: no second button
    QString informativeText;   // optional second paragraph
    int escapeAnswer = 0;      // the answer Esc gives: 0 the alternate button (or the only one), 1 the default
};

class QWidget;

// A file asked for: the chooser starts in folder (a save: at the suggested file, when one is
// given) and offers the filter's kinds.
struct FileRequest
{
    QString title;
    QString folder;
    QString filter;           // "Intel HEX (*.hex);;All files (*)"; empty: every file
    QString suggested;        // a save: the file offered, as a path or a bare name
    QWidget *parent = nullptr; // the window the chooser belongs to; null: the active one

    static FileRequest toOpen(const QString &title, const QString &folder, const QString &filter,
                              QWidget *parent = nullptr)
    {
        return {title, folder, filter, {}, parent};
    }
    static FileRequest toSave(const QString &title, const QString &suggested, const QString &filter,
                              QWidget *parent = nullptr)
    {
        return {title, {}, filter, suggested, parent};
    }
};

// An error as the application-data store reports it.
struct AppError
{
    QString domain;
    int code = 0;
    QString description;
    QString failureReason;
};

class AlertPresenter
{
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert and waits: 1 for the default button, 0 for the alternate one.
    virtual int runAlert(const AlertRequest &request) = 0;
    // Shows the standard error alert; answers whether the error was recovered from.
    virtual bool presentError(const AppError &error) = 0;
    // Shows a file chooser and waits: the file chosen, or empty when cancelled.
    virtual QString chooseFileToOpen(const FileRequest &request) = 0;
    // Shows a chooser for a file to write and waits: the file chosen, or empty when cancelled. A
    // presenter that shows no choosers answers every one as cancelled.
    virtual QString chooseFileToSave(const FileRequest &) { return {}; }
};

// The message boxes (and file choosers) the program shows its alerts with.
AlertPresenter &messageBoxes();

// The window's alerts and file choosers: each goes to the presenter handed in (message boxes, or a test's
// recorder) and counts as open while it waits, since a message box runs its own event loop,
// in which timers and a run's output still arrive.
class Alerts
{
public:
    explicit Alerts(AlertPresenter &presenter) : presenter_(&presenter) {}

    // 1 for the default button, 0 for the alternate one.
    int run(const AlertRequest &request);
    int show(const QString &title, const QString &message, const QString &defaultButton = QStringLiteral("OK"),
             const QString &alternateButton = {});
    bool presentError(const AppError &error);
    // The file chosen, or empty when cancelled.
    QString chooseFileToOpen(const FileRequest &request);
    QString chooseFileToSave(const FileRequest &request);
    // True while an alert waits for its answer.
    bool isOpen() const { return open_ > 0; }

private:
    AlertPresenter *presenter_;
    int open_ = 0;
};
