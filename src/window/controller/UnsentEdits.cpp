#include "controller/UnsentEdits.h"

#include "controller/DevicePage.h"
#include "controller/HalvorixAppDelegate.h"

#include "eeprom/FieldMap.h"
#include "session/SettingsDraft.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"

#include <QLineEdit>
#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace {

// One field's typing, from the text before it to the text after it. Consecutive edits of the
// same field merge, so Undo steps from field to field.
class FieldEdit : public QUndoCommand
{
public:
    FieldEdit(QLineEdit *edit, QString before, QString after)
        : QUndoCommand(UnsentEdits::tr("Typing in %1").arg(edit->accessibleName())), edit_(edit),
          before_(std::move(before)), after_(std::move(after))
    {
    }
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const FieldEdit *>(other);
        if (next->edit_ != edit_)
            return false;
        after_ = next->after_;
        return true;
    }
    void undo() override { show(before_); }
    void redo() override
    {
        if (std::exchange(typed_, false))
            return; // pushed after the typing: the field already shows it
        show(after_);
    }

private:
    void show(const QString &text)
    {
        edit_->setText(text);
        if (edit_->focusPolicy() != Qt::NoFocus)
            edit_->setFocus(Qt::OtherFocusReason);
    }
    QLineEdit *edit_;
    QString before_;
    QString after_;
    bool typed_ = true;
};

} // namespace

UnsentEdits::UnsentEdits(HalvorixAppDelegate &app) : app_(app), edits_(std::make_unique<QUndoStack>())
{
    // The fields' typing is followed once the device page is built.
    connect(&app_.device().page(), &FormPage::built, this, &UnsentEdits::followFields);
    // A new read starts a new history of edits; the marks follow the draft and the module.
    connect(&app_.session(), &ModuleSession::imageRead, this, &UnsentEdits::forgetEdits);
    connect(&app_.session(), &ModuleSession::stateChanged, this, &UnsentEdits::markUnsentEdits);
    connect(&app_.draft(), &SettingsDraft::changed, this, &UnsentEdits::markUnsentEdits);
}

void UnsentEdits::followFields()
{
    for (TextField *field : app_.device().settingsFields()) {
        QLineEdit *edit = field->lineEdit();
        fieldText_.insert(edit, edit->text());
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &now) {
            edits_->push(new FieldEdit(edit, fieldText_.value(edit), now));
            fieldText_.insert(edit, now);
        });
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString &now) {
            if (!edit->isModified())
                fieldText_.insert(edit, now); // set by the program (a read, undo or redo)
            markUnsentEdits();
        });
    }
    markUnsentEdits();
}

UnsentEdits::~UnsentEdits() = default;

bool UnsentEdits::moduleShown() const
{
    // Only a module shown on the device page has edits to lose.
    const DevicePage &page = app_.device();
    return app_.session().lastRead().has_value() && page.boxInfo.isBuilt() && !page.boxInfo.isHidden();
}

bool UnsentEdits::hasUnsentEdits() const
{
    return moduleShown() && app_.draft().hasUnsentEdits();
}

void UnsentEdits::markUnsentEdits()
{
    if (!app_.device().page().isBuilt())
        return; // nothing is shown to mark, and no module to lose edits of
    const bool shown = moduleShown();
    const SettingsDraft &draft = app_.draft();
    bool any = false;
    const std::array<TextField *, 12> fields = app_.device().settingsFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QLineEdit *edit = fields[i]->lineEdit();
        const bool unsent = shown && draft.differs(SettingsDraft::kFields[i]);
        any = any || unsent;
        if (std::exchange(marked_[i], unsent) == unsent)
            continue; // the field shows it already
        edit->setProperty("unsent", unsent); // for the style; the draft says what is unsent
        QFont font = edit->font();
        font.setBold(unsent);
        edit->setFont(font);
        edit->setToolTip(unsent ? tr("Changed, not yet saved to the module") : QString());
    }
    app_.window()->setWindowModified(any);
}

void UnsentEdits::forgetEdits()
{
    edits_->clear();
}

bool UnsentEdits::mayDiscardEdits()
{
    markUnsentEdits();
    if (!hasUnsentEdits())
        return true;
    AlertRequest question;
    question.title = QStringLiteral("Halvorix");
    question.message = tr("Discard the changes not yet written to the module?");
    question.informativeText = tr("The fields in bold have been changed since the module was read.");
    question.defaultButton = tr("Keep Editing");
    question.alternateButton = tr("Discard");
    question.escapeAnswer = 1; // Esc keeps editing
    if (app_.alerts().run(question) == 1)
        return false;
    app_.draft().revert(); // back to the module's values
    app_.device().showImage(2);
    forgetEdits();
    markUnsentEdits();
    return true;
}
