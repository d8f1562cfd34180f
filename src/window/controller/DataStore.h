#pragma once
// The application-data store: an XML file that holds no objects, a "has changes" flag and the
// undo stack the window uses. The program stores nothing of its own in it; it exists for the
// window's undo manager, the save action and the quit path.
#include "ui/Alerts.h"

#include <QString>
#include <QUndoStack>
#include <memory>

class DataStore
{
public:
    // Opens the store file at path, creating an empty one when there is none. Answers nothing
    // and fills error when the file cannot be read as a store or cannot be created.
    static std::unique_ptr<DataStore> open(const QString &path, AppError *error);

    const QString &path() const { return path_; }

    // The object context: absent until createContext(); it carries the undo stack.
    bool hasContext() const { return undo_ != nullptr; }
    void createContext();
    QUndoStack *undoManager() const { return undo_.get(); }

    // Editors bound to the store finish their pending edits; false when one refuses.
    bool commitEditing() const { return !commitRefused_; }
    void setCommitRefused(bool refused) { commitRefused_ = refused; }

    bool hasChanges() const { return changed_ || (undo_ && !undo_->isClean()); }
    void noteChange() { changed_ = true; }

    // Writes the store file atomically; on failure fills error and keeps the changes pending.
    bool save(AppError *error);

private:
    explicit DataStore(QString path) : path_(std::move(path)) {}

    QString path_;
    std::unique_ptr<QUndoStack> undo_;
    bool changed_ = false;
    bool commitRefused_ = false;
};

// The domain of the errors the store file itself reports.
inline constexpr char kStoreErrorDomain[] = "HalvorixStore";
