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
};

// The presenter in use; a message-box presenter unless a test installed another.
AlertPresenter &alerts();
// True while an alert waits for its answer.
bool alertIsOpen();
void setAlertPresenter(AlertPresenter *presenter); // nullptr restores the message boxes

int showAlert(const QString &title, const QString &message,
              const QString &defaultButton = QStringLiteral("OK"), const QString &alternateButton = {});
