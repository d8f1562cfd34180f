#include "controller/UnsentEdits.h"

#include "controller/PageContext.h"
#include "controller/SettingsBinder.h"
#include "session/ModuleSession.h"
#include "session/SettingsDraft.h"
#include "ui/Alerts.h"
#include "ui/FormPage.h"
#include "ui/MainWindow.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace {

// One step of the draft's edits, from its state before to its state after. Steps that join
// (a field's keystrokes) merge into the one before them, so Undo steps from field to field.
class DraftStep : public QUndoCommand
{
public:
    DraftStep(SettingsDraft &draft, SettingsDraft::Snapshot before, SettingsDraft::Snapshot after,
              const SettingsDraft::StepInfo &info)
        : QUndoCommand(info.what), draft_(draft), before_(std::move(before)), after_(std::move(after)), key_(info.key),
          joins_(info.joins)
    {
    }
    int id() const override { return key_ < 0 ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const DraftStep *>(other);
        if (!next->joins_ || next->key_ != key_)
            return false;
        after_ = next->after_;
        setObsolete(after_ == before_); // typed back to where it started: no step
        return true;
    }
    void undo() override { draft_.step(after_, before_); }
    void redo() override
    {
        if (std::exchange(taken_, false))
            return; // pushed after the edit: the draft holds it already
        draft_.step(before_, after_);
    }

private:
    SettingsDraft &draft_;
    SettingsDraft::Snapshot before_;
    SettingsDraft::Snapshot after_;
    int key_;
    bool joins_;
    bool taken_ = true;
};

} // namespace

UnsentEdits::UnsentEdits(PageContext &context, FormPage &devicePage, SettingsBinder &binder)
    : context_(context), devicePage_(devicePage), binder_(binder), edits_(std::make_unique<QUndoStack>())
{
    SettingsDraft &draft = context_.draft;
    connect(&draft, &SettingsDraft::stepTaken, this,
            [this, &draft](const SettingsDraft::Snapshot &before, const SettingsDraft::Snapshot &after,
                           const SettingsDraft::StepInfo &info) { edits_->push(new DraftStep(draft, before, after, info)); });
    // The edits are this module's: another module, or none, starts a new history of edits.
    connect(&context_.session, &ModuleSession::moduleChanged, this, &UnsentEdits::forgetEdits);
    connect(&context_.session.runs(), &SessionRuns::runEnded, this, [this](const RunEnd &end) {
        if (end.anotherModule)
            forgetEdits();
    });
    // The marks follow the draft and the module.
    connect(&devicePage_, &FormPage::built, this, &UnsentEdits::markUnsentEdits);
    connect(&context_.session.runs(), &SessionRuns::stateChanged, this, &UnsentEdits::markUnsentEdits);
    connect(&draft, &SettingsDraft::changed, this, &UnsentEdits::markUnsentEdits);
}

UnsentEdits::~UnsentEdits() = default;

bool UnsentEdits::moduleShown() const
{
    // Only a module the session holds (read, not disconnected) has edits to lose.
    return context_.session.knowledge().hasModule() && context_.session.knowledge().lastRead().has_value();
}

bool UnsentEdits::hasUnsentEdits() const
{
    return moduleShown() && context_.draft.hasUnsentEdits();
}

void UnsentEdits::markUnsentEdits()
{
    if (!devicePage_.isBuilt())
        return; // nothing is shown to mark, and no module to lose edits of
    // Set only when it changes: each call gives the window its title again, which on X is a
    // request to the display (flushed at once) even when nothing changed.
    const bool unsent = binder_.mark(moduleShown());
    if (context_.window.isWindowModified() != unsent)
        context_.window.setWindowModified(unsent);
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
    if (context_.alerts.run(question) == 1)
        return false;
    {
        // Back to the module's values, as one step Undo takes back.
        const SettingsDraft::Step step(context_.draft, {tr("Discarding the changes")});
        context_.draft.revert();
    }
    emit discarded();
    markUnsentEdits();
    return true;
}
