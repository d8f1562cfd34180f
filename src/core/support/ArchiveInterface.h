#pragma once
// What the support bundle asks of the archive plugin (halvorix_archive.so, the one part that
// links libarchive): the bundle's files as one gzip-compressed tar. The bundle loads it when
// one is first made, so neither the program nor the tool links libarchive at start.
#include "support/SupportBundle.h"

#include <QtPlugin>

class BundleArchiver
{
public:
    virtual ~BundleArchiver() = default;
    // Every entry under bundle::kFolder, stamped with `time` (seconds since the epoch); none,
    // with the reason in error, on a fault.
    virtual std::optional<QByteArray> targz(const QList<bundle::Entry> &entries, qint64 time, QString *error) = 0;
};

#define HalvorixBundleArchiver_iid "org.halvorix.BundleArchiver/1"
Q_DECLARE_INTERFACE(BundleArchiver, HalvorixBundleArchiver_iid)
