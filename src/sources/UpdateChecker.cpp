#include "sources/UpdateChecker.h"

#include "sources/ReplySizeLimit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

UpdateChecker::UpdateChecker(QObject *parent)
    : QObject(parent)
    , network(new QNetworkAccessManager(this))
    , m_server(QUrl(QStringLiteral(VARNEL_UPDATE_HOST)))
{
}

// The manager goes with this object and takes an unfinished reply with it.
UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::setServer(const QUrl &origin)
{
    m_server = origin;
}

void UpdateChecker::checkForUpdates()
{
    // The old reply is cut loose before it is aborted, so neither its abort nor anything it
    // still delivers can be taken for the answer to the new request.
    if (QNetworkReply *old = std::exchange(pendingReply, nullptr)) {
        disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }

    QUrl url = m_server;
    url.setPath(QStringLiteral("/varnel-build-time"));
    pendingReply = network->get(QNetworkRequest(url));
    ReplySizeLimit::apply(pendingReply, ReplySizeLimit::kSmallReplyMaxBytes);
    connect(pendingReply, &QNetworkReply::finished, this, &UpdateChecker::onUpdateCheckReply);
}

void UpdateChecker::onUpdateCheckReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != pendingReply)
        return;
    pendingReply = nullptr;
    if (ReplySizeLimit::exceeded(reply, ReplySizeLimit::kSmallReplyMaxBytes)) {
        reply->deleteLater();
        return;
    }

    // The status is not looked at: an error page carries no plain number, and a server that
    // answers an error status with a valid time still has that build.
    const QByteArray body = reply->readAll().trimmed();
    reply->deleteLater();
    if (body.isEmpty())
        return;

    bool ok = false;
    const qint64 latest = body.toLongLong(&ok, 10);
    if (ok && latest > 0 && latest > kBuildTimeSecs)
        emit updateAvailable(QString::number(latest));
}
