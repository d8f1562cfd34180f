#pragma once
// Whole-file reading as strict UTF-8 and atomic whole-file writing.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>

enum class ReadStatus { Ok, Missing, Unreadable, NotUtf8 };

// The raw bytes of a file that were found to be valid UTF-8 (status Ok), or why not.
struct Utf8Bytes {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    QString error; // human-readable reason when status is not Ok
    bool ok() const { return status == ReadStatus::Ok; }
};

// A file's whole text, decoded from strict UTF-8 (status Ok), or why not.
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    QString text;
    QString error;
    bool ok() const { return status == ReadStatus::Ok; }
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or truncated sequences).
bool isStrictUtf8(QByteArrayView bytes);

// True when the (valid) UTF-8 bytes decode to at least `length` UTF-16 units; only short inputs
// are decoded to find out.
bool hasAtLeastLength(QByteArrayView utf8, qsizetype length);

// Decodes valid UTF-8 bytes; a leading byte-order mark is dropped.
QString decodeUtf8(QByteArrayView utf8);

// Reads the whole file and checks that it is UTF-8, without building a QString.
Utf8Bytes readUtf8Bytes(const QString &path);

// Reads the whole file as UTF-8 text.
ReadResult readUtf8File(const QString &path);

// Replaces the file with the concatenated pieces, atomically: either the new content is in place
// or the old file is untouched. On failure returns false and, if error is set, the reason.
bool writeFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces,
                         QString *error = nullptr);
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
