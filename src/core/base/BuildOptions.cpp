#include "base/BuildOptions.h"

#include <QDir>

int debug = HALVORIX_DEBUG_LEVEL;
int task_debug = HALVORIX_TASK_DEBUG_LEVEL;
bool ZKTenabled = HALVORIX_ZKT;
bool JustResetting = false;
int countTimes = 0;

QString dataFileName;
QString dataFile;
QString recordFileName;
QString recordFile;
QString filterID = QStringLiteral("");
bool filtering = false;

QString expandTilde(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
