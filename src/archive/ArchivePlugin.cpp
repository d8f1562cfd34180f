// The plugin's entry: the support bundle's .tar.gz, made in memory by libarchive.
#include "support/ArchiveInterface.h"

#include <QObject>
#include <archive.h>
#include <archive_entry.h>

namespace {

la_ssize_t appendBytes(struct archive *, void *to, const void *bytes, size_t size)
{
    static_cast<QByteArray *>(to)->append(static_cast<const char *>(bytes), qsizetype(size));
    return la_ssize_t(size);
}

} // namespace

class ArchivePlugin : public QObject, public BundleArchiver
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HalvorixBundleArchiver_iid)
    Q_INTERFACES(BundleArchiver)
public:
    std::optional<QByteArray> targz(const QList<bundle::Entry> &entries, qint64 time, QString *error) override
    {
        QByteArray out;
        struct archive *a = archive_write_new();
        const auto fail = [&]() -> std::optional<QByteArray> {
            if (error)
                *error = QString::fromUtf8(archive_error_string(a));
            archive_write_free(a);
            return std::nullopt;
        };
        if (archive_write_set_format_pax_restricted(a) != ARCHIVE_OK || archive_write_add_filter_gzip(a) != ARCHIVE_OK
            || archive_write_open(a, &out, nullptr, appendBytes, nullptr) != ARCHIVE_OK)
            return fail();
        for (const bundle::Entry &entry : entries) {
            struct archive_entry *e = archive_entry_new();
            archive_entry_set_pathname_utf8(e, (QLatin1String(bundle::kFolder) + u'/' + entry.name).toUtf8().constData());
            archive_entry_set_size(e, entry.bytes.size());
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_mtime(e, time_t(time), 0);
            const bool ok = archive_write_header(a, e) == ARCHIVE_OK
                            && archive_write_data(a, entry.bytes.constData(), size_t(entry.bytes.size())) == entry.bytes.size();
            archive_entry_free(e);
            if (!ok)
                return fail();
        }
        if (archive_write_close(a) != ARCHIVE_OK)
            return fail();
        archive_write_free(a);
        return out;
    }
};

#include "ArchivePlugin.moc"
