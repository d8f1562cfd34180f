#include "base/WriteProbe.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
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

bool probeRoundTrip(const QString &path, const QString &probeText, QString *cause)
{
    // errno is cleared before each step, so a failure that set it is told in the system's words;
    // one Qt found by itself (a folder in the file's place) in Qt's.
    const auto fail = [cause](const QFileDevice &file) {
        const int error = errno;
        if (cause) {
            *cause = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
            if (cause->isEmpty())
                *cause = QStringLiteral("Unknown error");
        }
        return false;
    };
    const QByteArray bytes = probeText.toUtf8();
    {
        QSaveFile out(path);
        out.setDirectWriteFallback(false); // never write in place: the old file stays whole on failure
        errno = 0;
        if (!out.open(QIODevice::WriteOnly))
            return fail(out);
        errno = 0;
        // The text may still sit in the write buffer: a full disk shows only at the flush, and
        // commit() would otherwise put an empty file in place.
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            fail(out);
            out.cancelWriting();
            return false;
        }
        errno = 0;
        if (!out.commit())
            return fail(out);
    }
    QFile in(path);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        return fail(in);
    errno = 0;
    const QByteArray readBytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return fail(in);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString readBack = utf8.decode(readBytes);
    if (utf8.hasError() || readBack != probeText) {
        if (cause)
            *cause = QStringLiteral("the file read back differs from the text written");
        return false;
    }
    return true;
}
