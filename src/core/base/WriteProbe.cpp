#include "base/WriteProbe.h"

#include "base/TextFile.h"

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

bool probeRoundTrip(const QString &path, const QString &probeText, QString *cause)
{
    const auto fail = [cause](const QString &why) {
        if (cause)
            *cause = why.isEmpty() ? QStringLiteral("Unknown error") : why;
        return false;
    };
    // The atomic writer replaces a link at the path rather than writing where it points. The
    // probe's text is replaced by the next hex file written: it must be written and read back,
    // not kept through a crash, so it is not synced (a sync costs the start-up a disk wait).
    const QByteArray bytes = probeText.toUtf8();
    AtomicFileWriter out(path);
    if (!out.open() || !out.write(bytes) || !out.commit(AtomicFileWriter::Sync::Skip))
        return fail(out.error());
    // Read back no more than was written, and one byte more to see that the file ends there.
    FileReader in(path);
    if (!in.ok())
        return fail(in.error());
    QByteArray readBytes(bytes.size() + 1, Qt::Uninitialized);
    const qsizetype n = in.read(readBytes.data(), readBytes.size());
    if (n < 0)
        return fail(in.error());
    readBytes.truncate(n);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString readBack = utf8.decode(readBytes);
    if (utf8.hasError() || readBack != probeText)
        return fail(QStringLiteral("the file read back differs from the text written"));
    return true;
}
