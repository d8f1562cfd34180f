#pragma once
// Module ▸ EEPROM…: the module's cells as read, named by the field map, compared with the image
// a Save would send now (updated as the settings are typed), with a backup, or one backup with
// another; the fields that differ listed beside the grid; the grid copied in the programmer's
// dump layout or exported as the program's Intel HEX text. Nothing here writes to the module.
#include "eeprom/EepromImage.h"
#include "settings/Restrictions.h"

#include <QDialog>
#include <optional>

class Alerts;
class ModuleSession;
class SettingsDraft;
class CellsModel;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

class EepromView : public QDialog
{
    Q_OBJECT
public:
    // "What Save would send" is the draft over the module as last read, checked with the
    // restrictions; the view follows the draft's every change.
    EepromView(ModuleSession &session, const SettingsDraft &draft, Restrictions restrictions, Alerts &alerts,
               QWidget *parent);

    // The images a choice can name: the module as read, what a Save would send, or a backup.
    enum class Source { Module, Save, Backup };

    // Lists the backups of the module's serial again and shows the images chosen.
    void reload();
    // Builds both images from the current choices and shows them and their differences.
    void refresh();
    // Chooses what the grid shows and what it is compared with (a backup by its path).
    void choose(Source shown, Source compared, const QString &shownBackup = {}, const QString &comparedBackup = {});

    // The grid as the programmer prints it, onto the clipboard.
    void copyToClipboard() const;
    // Writes the shown image as Intel HEX; false with error set when it cannot.
    bool exportHex(const QString &path, QString *error = nullptr) const;
    // Asks for a file name, then exports.
    void exportWithDialog();

    CellsModel *model() const { return model_; }
    QPushButton *simulateButton() const { return simulate_; }

signals:
    // The shown cells are to become the simulated module, in a state named `name`.
    void simulateRequested(const EepromImage &image, const QString &name);

public:
    QTableView *grid() const { return grid_; }
    QListWidget *differences() const { return differences_; }
    QLabel *summary() const { return summary_; }
    QComboBox *shownChoice() const { return shownChoice_; }
    QComboBox *comparedChoice() const { return comparedChoice_; }

private:
    void reloadChoices();
    // The image a choice names, or none (with why not in problem).
    std::optional<EepromImage> imageOf(const QComboBox *choice, QString *problem) const;

    ModuleSession &session_;
    Alerts &alerts_;
    QPushButton *simulate_;
    const SettingsDraft &draft_;
    Restrictions restrictions_;
    CellsModel *model_;
    QTableView *grid_;
    QComboBox *shownChoice_;
    QComboBox *comparedChoice_;
    QListWidget *differences_;
    QLabel *summary_;
};
