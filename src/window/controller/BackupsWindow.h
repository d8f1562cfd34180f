#pragma once
// Module ▸ Backups…: the backups of one serial number, newest first, each with what changed
// from the one before; a backup compared with the module, or written back to it. Written back,
// the module keeps its running counters unless the technician ticks that they go back too.
#include "session/WriteChecks.h"

#include <QDialog>

class ModuleSession;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class BackupsWindow : public QDialog
{
    Q_OBJECT
public:
    BackupsWindow(ModuleSession &session, QWidget *parent);

    // Lists the serial's backups (the serial is added to the choice when it has none) and shows.
    void showFor(int serial);
    void reload();
    QString selectedPath() const;
    void compareSelected();
    // Asks for the selected backup to be written back (writeRequested).
    void writeSelected();
    // Asks for the selected backup to become the simulated module (simulateRequested).
    void simulateSelected();

    QComboBox *serials() const { return serials_; }
    QTreeWidget *list() const { return list_; }
    QPlainTextEdit *comparison() const { return comparison_; }
    QCheckBox *counterChoice() const { return rollBack_; }
    // Whether a backup written back takes the module's running counters back to the backup's.
    CounterRule counterRule() const { return counters_; }

signals:
    // The backup at path is to be written to the module, its running counters by the rule;
    // whoever writes it closes the window when the write went ahead.
    void writeRequested(const QString &path, CounterRule counters);
    // The backup at path is to be opened on the simulated module.
    void simulateRequested(const QString &path);

private:
    ModuleSession &session_;
    QComboBox *serials_;
    QTreeWidget *list_;
    QPlainTextEdit *comparison_;
    QPushButton *compare_;
    QPushButton *write_;
    QPushButton *simulate_;
    QCheckBox *rollBack_;
    CounterRule counters_ = CounterRule::KeepModule;
};
