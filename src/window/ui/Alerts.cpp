#include "ui/Alerts.h"

#include "ui/PlainText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// An alert's texts name files, profiles and what the programmer said: shown as they are, never
// as rich text. (QMessageBox's text format reaches its main text only.)
void showPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel *label : box.findChildren<QLabel *>())
        plainLabel(label);
}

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
        showPlain(box);
        QPushButton *byDefault = box.addButton(request.defaultButton, QMessageBox::AcceptRole);
        QPushButton *alternate = request.alternateButton.isEmpty()
                                     ? nullptr
                                     : box.addButton(request.alternateButton, QMessageBox::RejectRole);
        box.setDefaultButton(byDefault);
        box.setEscapeButton(request.escapeAnswer == 1 || !alternate ? byDefault : alternate);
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
        showPlain(box);
        box.exec();
        return false;
    }

    QString chooseFileToOpen(const FileRequest &request) override
    {
        return QFileDialog::getOpenFileName(parentOf(request), request.title, request.folder, request.filter);
    }

    QString chooseFileToSave(const FileRequest &request) override
    {
        // A suggested file takes precedence and folder is then ignored.
        return QFileDialog::getSaveFileName(parentOf(request), request.title,
                                            request.suggested.isEmpty() ? request.folder : request.suggested,
                                            request.filter);
    }

private:
    static QWidget *parentOf(const FileRequest &request)
    {
        return request.parent ? request.parent : QApplication::activeWindow();
    }
};

} // namespace

AlertPresenter &messageBoxes()
{
    // Built on the first call and kept until the program ends, so the pointer an Alerts holds to
    // it stays valid.
    static MessageBoxPresenter presenter;
    return presenter;
}

int Alerts::run(const AlertRequest &request)
{
    // A count, not a flag: a second alert may open from the first one's event loop, taking it to
    // 2, and closing that one leaves 1, still open.
    ++open_;
    const int answer = presenter_->runAlert(request);
    --open_;
    return answer;
}

int Alerts::show(const QString &title, const QString &message, const QString &defaultButton,
                 const QString &alternateButton)
{
    // The last value is the informative text; escapeAnswer keeps its default of 0, so Esc picks
    // the alternate button when there is one.
    return run({title, message, defaultButton, alternateButton, {}});
}

bool Alerts::presentError(const AppError &error)
{
    ++open_;
    const bool recovered = presenter_->presentError(error);
    --open_;
    return recovered;
}

QString Alerts::chooseFileToOpen(const FileRequest &request)
{
    ++open_;
    const QString chosen = presenter_->chooseFileToOpen(request);
    --open_;
    return chosen;
}

QString Alerts::chooseFileToSave(const FileRequest &request)
{
    ++open_;
    const QString chosen = presenter_->chooseFileToSave(request);
    --open_;
    return chosen;
}
