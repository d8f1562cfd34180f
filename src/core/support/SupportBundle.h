#pragma once
// A support bundle: one .tar.gz of what a maker needs to help with a module, and nothing else
// from the home folder. Its manifest says what each file is. Both front ends show the list,
// then write it; the archive is made by libarchive (in the archive plugin, loaded when a bundle
// is first made) and put in place by the atomic writer.
#include "programmer/VersionQuery.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace bundle {

// Where the bundle's files come from.
struct Sources {
    QString historyFile;
    QString dataFolder;   // backups, verification log, programmer runs
    QString settingsFile; // the program's settings file
    std::optional<int> serial; // the module whose records, backups and last dump go in
    QString programmerVersion; // the programmer's answer to its version query, in words
};

struct Entry {
    QString name; // path inside the bundle's folder
    QString what; // what a reader finds in it
    QByteArray bytes;
};

inline constexpr char kFolder[] = "halvorix-support";
inline constexpr char kManifestName[] = "MANIFEST.txt";
inline constexpr int kVerificationLines = 200;
inline constexpr int kBackups = 20;

// The version query's answer as the bundle gives it: the programmer's path, its words, the versions.
QString versionAnswer(const QString &programmer, const programmer::ProgrammerCheck &check);

// The bundle's files, the manifest first: one line per other file, "name<TAB>bytes<TAB>what".
QList<Entry> collect(const Sources &sources);

// The archive's bytes (gzip-compressed tar), every entry under kFolder; none on a fault.
std::optional<QByteArray> archive(const QList<Entry> &entries, QString *error = nullptr);

// Writes the archive to path through a temporary beside it: the whole file or nothing. False
// with the reason when it cannot be written.
bool save(const QString &path, const QList<Entry> &entries, QString *error = nullptr);

} // namespace bundle
