#include "base/IniFile.h"

#include "base/SystemLog.h"
#include "base/TextFile.h"

#include <QFileInfo>
#include <QSettings>

QString iniFileProblem(const QString &path)
{
    if (const QString notRegular = notRegularFileText(path); !notRegular.isEmpty())
        return notRegular;
    const QFileInfo info(path);
    if (info.exists() && info.size() > IniFile::kMaxBytes)
        return QStringLiteral("it holds %1 bytes, more than a settings file can (%2)").arg(info.size()).arg(IniFile::kMaxBytes);
    // QSettings takes <file>.lock when it writes, and reads a lock it finds whole, waiting on a
    // named pipe: a quit that saves the window's place would never end.
    return lockFileProblem(path + QStringLiteral(".lock"));
}

IniFile::IniFile(const QString &path) : problem_(iniFileProblem(path))
{
    if (problem_.isEmpty())
        settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    else
        systemLog(QStringLiteral("Settings: %1 is not used: %2\n").arg(path, problem_));
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
IniFile::~IniFile() = default;

QVariant IniFile::value(const QString &key, const QVariant &fallback) const
{
    return settings_ ? settings_->value(key, fallback) : fallback;
}

void IniFile::setValue(const QString &key, const QVariant &value)
{
    if (settings_)
        settings_->setValue(key, value);
}

void IniFile::remove(const QString &key)
{
    if (settings_)
        settings_->remove(key);
}

bool IniFile::sync()
{
    if (!settings_)
        return false;
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}
