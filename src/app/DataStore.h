#pragma once
// The application-data store: kept for the window's undo manager and the save action; the
// program stores nothing of its own in it.
#include <QString>
#include <QUndoStack>

class DataStore
{
public:
    explicit DataStore(QString path) : path_(std::move(path)) {}
    const QString &path() const { return path_; }
    QUndoStack *undoManager() { return &undo_; }
    bool hasChanges() const { return !undo_.isClean(); }

private:
    QString path_;
    QUndoStack undo_;
};
