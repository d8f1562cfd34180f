#pragma once
// Help > Save Support Bundle…: the list of what goes into the bundle, for the module chosen,
// before anything is written.
#include "support/SupportBundle.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QTreeWidget;

class SupportBundleDialog : public QDialog
{
    Q_OBJECT
public:
    // collect gives the files for a serial number (none: no module's files); save is asked to
    // write them (its choosers and alerts over the dialog) and answers whether it did.
    using Collect = std::function<QList<bundle::Entry>(std::optional<int> serial)>;
    using Save = std::function<bool(const QList<bundle::Entry> &entries, QWidget *dialog)>;
    SupportBundleDialog(const QList<int> &serials, std::optional<int> chosen, Collect collect, Save save,
                        QWidget *parent = nullptr);

    QTreeWidget *list() const { return list_; }
    QComboBox *moduleChoice() const { return module_; }
    QPushButton *saveButton() const { return save_; }

private:
    void refill();

    Collect collect_;
    Save saveEntries_;
    QList<bundle::Entry> entries_;
    QComboBox *module_;
    QTreeWidget *list_;
    QPushButton *save_;
};
