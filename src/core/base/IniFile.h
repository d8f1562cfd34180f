#pragma once
// The program's INI settings files, through QSettings, which opens a file as it finds it (a
// named pipe without a writer holds it up) and reads it whole. The file is looked at first and
// used only when it is a regular file of the size a settings file can have; otherwise its values
// read as their defaults, nothing is written to it, and the system log names it and says why.
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// Why the INI file, or the lock file QSettings takes beside it, cannot be used ("it is a named
// pipe (FIFO), not a regular file"); empty when it can, a missing file included (QSettings
// makes it).
QString iniFileProblem(const QString &path);

class IniFile
{
public:
    // The most bytes a settings file is read with.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &problem() const { return problem_; }
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes what was set; false when the file is not used or could not be written.
    bool sync();

private:
    QString problem_;
    std::unique_ptr<QSettings> settings_;
};
