/*
 * Asks for a profile's name and an optional multi-line note, and gives both back trimmed. OK
 * follows the trimmed name, so the dialog can't be accepted with its OK button while that is
 * empty. A separate static helper turns a name into a file name and needs no dialog.
 */
#include "ui/ProfileDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

ProfileDialog::ProfileDialog(QWidget *parent) : QDialog(parent), name_(new QLineEdit), note_(new QPlainTextEdit)
{
    setWindowTitle(tr("Export Settings"));
    setObjectName(QStringLiteral("profileDialog"));
    name_->setObjectName(QStringLiteral("txtProfileName"));
    note_->setObjectName(QStringLiteral("txtProfileNote"));
    name_->setAccessibleName(tr("Profile name"));
    note_->setAccessibleName(tr("Profile note"));
    name_->setPlaceholderText(tr("e.g. Bench 6L6, 2 x KT88"));
    note_->setTabChangesFocus(true);
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 4 + 12);

    auto *form = new QFormLayout(this);
    form->addRow(tr("&Name:"), name_);
    form->addRow(tr("N&ote:"), note_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false); // a profile has a name
    // Tested through name(), so a field holding only spaces keeps OK disabled.
    connect(name_, &QLineEdit::textChanged, ok, [this, ok] { ok->setEnabled(!name().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

QString ProfileDialog::name() const
{
    return name_->text().trimmed();
}

QString ProfileDialog::note() const
{
    return note_->toPlainText().trimmed();
}

QString ProfileDialog::fileNameFor(const QString &name)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    // Each run of other characters becomes one dash: "2 x KT88" gives "2-x-kt88". Accented letters
    // count as other too, and different names can end in the same file name.
    QString stem = name.toLower().replace(other, QStringLiteral("-"));
    while (stem.startsWith(u'-'))
        stem.remove(0, 1);
    while (stem.endsWith(u'-'))
        stem.chop(1);
    // A name without a single a-z letter or digit, such as "!!!", leaves an empty stem and becomes
    // "settings.json".
    return (stem.isEmpty() ? QStringLiteral("settings") : stem) + QStringLiteral(".json");
}
