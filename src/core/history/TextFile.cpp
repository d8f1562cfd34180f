#include "history/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

bool isStrictUtf8(QByteArrayView bytes)
{
    return bytes.isValidUtf8();
}

bool hasAtLeastLength(QByteArrayView utf8, qsizetype length)
{
    // A UTF-16 unit takes at most three bytes; allow for a byte-order mark that decoding drops.
    return utf8.size() >= 3 * length + 3 || decodeUtf8(utf8).size() >= length;
}

QString decodeUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decoder.decode(utf8);
}

Utf8Bytes readUtf8Bytes(const QString &path)
{
    Utf8Bytes result;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        result.status = ReadStatus::Missing;
        result.error = QStringLiteral("No such file");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Unreadable;
        result.error = file.errorString();
        return result;
    }
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.status = ReadStatus::Unreadable;
        result.error = file.errorString();
        result.bytes.clear();
        return result;
    }
    if (!isStrictUtf8(result.bytes)) {
        result.status = ReadStatus::NotUtf8;
        result.error = QStringLiteral("The file is not UTF-8 text");
        result.bytes.clear();
        return result;
    }
    result.status = ReadStatus::Ok;
    return result;
}

ReadResult readUtf8File(const QString &path)
{
    Utf8Bytes raw = readUtf8Bytes(path);
    ReadResult result;
    result.status = raw.status;
    result.error = raw.error;
    if (!raw.ok())
        return result;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    result.text = decoder.decode(raw.bytes);
    if (decoder.hasError()) { // not expected after the check above; kept as a guard
        result.status = ReadStatus::NotUtf8;
        result.error = QStringLiteral("The file is not UTF-8 text");
        result.text.clear();
    }
    return result;
}

bool writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces,
                         QString *error)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false); // never write in place: the old file stays whole on failure
    const auto fail = [&] {
        if (error)
            *error = file.errorString().isEmpty() ? QStringLiteral("Unknown error") : file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail();
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty() && file.write(piece.data(), piece.size()) != piece.size()) {
            file.cancelWriting();
            return fail();
        }
    }
    // Written data may still sit in the device's buffer; a failure to write it out (a full disk)
    // shows only here, and commit() would otherwise put the short file in place.
    if (!file.flush()) {
        const bool failed = fail();
        file.cancelWriting();
        return failed;
    }
    return file.commit() || fail();
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFileAtomically(path, {QByteArrayView(bytes)}, error);
}
