#pragma once
// What the tool says when a session keeps no backup of an image or loses a verification log
// line: each on standard error as it happens, and the exit status a lost log line gives a
// command that otherwise succeeded.
#include "session/ModuleSession.h"

class FileLosses
{
public:
    explicit FileLosses(ModuleSession &session);
    ~FileLosses();
    FileLosses(const FileLosses &) = delete;
    FileLosses &operator=(const FileLosses &) = delete;
    // The command's status, or the file error status when a log line was lost on the way.
    int exitStatus(int commandStatus) const;

private:
    QMetaObject::Connection backups_, log_;
    bool logLineLost_ = false;
};
