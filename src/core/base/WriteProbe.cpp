#include "base/WriteProbe.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <ctime>
#include <random>

namespace {
std::mt19937 &generator()
{
    static std::mt19937 engine;
    return engine;
}
} // namespace

void seedProbeGenerator()
{
    generator().seed(static_cast<std::mt19937::result_type>(std::time(nullptr)));
}

QString nextProbeText()
{
    return QStringLiteral("First test # %1").arg(generator()() % 10000);
}

bool probeRoundTrip(const QString &path, const QString &probeText)
{
    {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(probeText.toUtf8());
            out.commit();
        }
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString readBack = utf8.decode(in.readAll());
    return !utf8.hasError() && readBack == probeText;
}
