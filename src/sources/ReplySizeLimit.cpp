#include "sources/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QVariant>

namespace {

constexpr char kTooLargeProperty[] = "varnelReplyTooLarge";

} // namespace

namespace ReplySizeLimit {

void apply(QNetworkReply *reply, qint64 maxBytes)
{
    // The announced length refuses a reply before its body arrives; the count received
    // catches one sent without a length.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, maxBytes](qint64 received, qint64 total) {
                         if ((received > maxBytes || total > maxBytes) && reply->isRunning()) {
                             reply->setProperty(kTooLargeProperty, true);
                             reply->abort();
                         }
                     });
}

bool exceeded(const QNetworkReply *reply, qint64 maxBytes)
{
    // A reply may have arrived whole before its size was seen; a failed one is its failure.
    return reply->property(kTooLargeProperty).toBool()
        || (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > maxBytes);
}

} // namespace ReplySizeLimit
