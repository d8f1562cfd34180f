#pragma once
// Settings > Programmer...: the programmer executable the window runs, chosen with a file chooser
// (the alerts' presenter shows it) and checked with the programmer's own version query before it is kept.
#include "programmer/ProgrammerSetting.h"
#include "programmer/VersionQuery.h"

#include <QDialog>

class Alerts;
class QLabel;
class QLineEdit;

class ProgrammerDialog : public QDialog
{
    Q_OBJECT
public:
    // chosen: the path kept in the settings (empty: none); inUse: what runs now and why; queue:
    // the programmer queue the check waits in while a run is in progress; Browse… asks the
    // alerts for the file.
    ProgrammerDialog(const QString &chosen, const programmer::ProgrammerChoice &inUse, ProgrammerQueue &queue,
                     Alerts &alerts, QWidget *parent = nullptr);

    // The path to keep; empty for the installed programmer.
    QString chosenPath() const;
    // Runs the version query on the path in the field, once no run is in progress.
    void check();
    // Browse…: a file chosen goes into the field and is checked; Cancel leaves the field.
    void browse();
    QLabel *checkLabel() const { return check_; }
    QLineEdit *pathField() const { return path_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Keeps the dialog as high as its wrapped texts need at its width.
    void fitText();

    Alerts &alerts_;
    QLineEdit *path_ = nullptr;
    QLabel *check_ = nullptr;
    programmer::VersionQuery query_;
};
