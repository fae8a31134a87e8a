#include "sources/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVariant>

namespace {

constexpr char kTooLargeProperty[] = "varnelReplyTooLarge";

} // namespace

namespace ReplySizeLimit {

void apply(QNetworkReply *reply, qint64 maxBytes)
{
    const auto refuse = [reply] {
        if (reply->isRunning()) {
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        }
    };
    // The announced length refuses a reply as soon as its head is in: Qt reports progress
    // only once body bytes arrive, and a server may send the head and then take its time.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool known = false;
        const qint64 announced = length.toLongLong(&known);
        if (known && announced > maxBytes)
            refuse();
    });
    // The count received catches a reply sent without a length, or with a false one.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [maxBytes, refuse](qint64 received, qint64 total) {
                         if (received > maxBytes || total > maxBytes)
                             refuse();
                     });
}

bool exceeded(const QNetworkReply *reply, qint64 maxBytes)
{
    // A reply may have arrived whole before its size was seen; a failed one is its failure.
    return reply->property(kTooLargeProperty).toBool()
        || (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > maxBytes);
}

} // namespace ReplySizeLimit
