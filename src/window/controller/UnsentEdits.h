#pragma once
// Edits not yet sent to the module: each settings field whose draft value differs from the
// module as last read is marked, the window title says so, Edit > Undo and Redo step through the
// draft's edits of this module, and the actions that would drop them ask first.
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class FormPage;
class QUndoStack;
class SettingsBinder;
struct PageContext;

class UnsentEdits : public QObject
{
    Q_OBJECT
public:
    // The marks are the binder's, on the device page's fields.
    UnsentEdits(PageContext &context, FormPage &devicePage, SettingsBinder &binder);
    ~UnsentEdits() override;

    bool hasUnsentEdits() const;
    // Asks before unsent edits are dropped; true when there are none or they may go (they are
    // then put back to the module's values).
    bool mayDiscardEdits();
    QUndoStack *editStack() const { return edits_.get(); }
    void markUnsentEdits();
    void forgetEdits();

signals:
    // The edits were dropped: the draft holds the module's values again.
    void discarded();

private:
    bool moduleShown() const;

    PageContext &context_;
    FormPage &devicePage_;
    SettingsBinder &binder_;
    std::unique_ptr<QUndoStack> edits_;
};
