#include "ui/Alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class MessageBoxPresenter : public AlertPresenter
{
public:
    int runAlert(const AlertRequest &request) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(request.title);
        box.setText(request.message);
        if (!request.informativeText.isEmpty())
            box.setInformativeText(request.informativeText);
        QPushButton *byDefault = box.addButton(request.defaultButton, QMessageBox::AcceptRole);
        if (!request.alternateButton.isEmpty())
            box.addButton(request.alternateButton, QMessageBox::RejectRole);
        box.setDefaultButton(byDefault);
        box.setIcon(request.alternateButton.isEmpty() ? QMessageBox::Information : QMessageBox::Question);
        box.exec();
        return box.clickedButton() == byDefault ? 1 : 0;
    }

    bool presentError(const AppError &error) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Halvorix"));
        box.setText(error.description);
        box.setInformativeText(error.failureReason);
        box.setDetailedText(QStringLiteral("%1 %2").arg(error.domain).arg(error.code));
        box.addButton(QMessageBox::Ok);
        box.exec();
        return false;
    }
};

MessageBoxPresenter messageBoxes;
AlertPresenter *current = &messageBoxes;
int openAlerts = 0;

// Hands every alert to the presenter in use and counts it as open while it waits: a message box
// runs its own event loop, in which timers still fire.
class OpenAlertCounter : public AlertPresenter
{
public:
    int runAlert(const AlertRequest &request) override
    {
        ++openAlerts;
        const int answer = current->runAlert(request);
        --openAlerts;
        return answer;
    }
    bool presentError(const AppError &error) override
    {
        ++openAlerts;
        const bool recovered = current->presentError(error);
        --openAlerts;
        return recovered;
    }
};

OpenAlertCounter counted;

} // namespace

AlertPresenter &alerts() { return counted; }
bool alertIsOpen() { return openAlerts > 0; }
void setAlertPresenter(AlertPresenter *presenter) { current = presenter ? presenter : &messageBoxes; }

int showAlert(const QString &title, const QString &message, const QString &defaultButton,
              const QString &alternateButton)
{
    return alerts().runAlert({title, message, defaultButton, alternateButton, {}});
}
