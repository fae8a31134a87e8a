// Asks the maker's server once for the release time of the newest build and announces a
// newer one. Lives on the thread it was made on (the main thread); it owns its network
// manager and at most one request. A failed request, an answer over 1 MiB or one that is not
// a plain number ends silently: the only outcome anyone sees is updateAvailable.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecker)

signals:
    // latestVersion: the server's release time in seconds since the epoch, as decimal text.
    void updateAvailable(const QString &latestVersion);

public:
    // Release time of this build, seconds since the epoch.
    static constexpr qint64 kBuildTimeSecs = VARNEL_BUILD_TIME;

    explicit UpdateChecker(QObject *parent = nullptr);
    ~UpdateChecker() override;

    // Starts the request; a request still in flight is dropped first.
    void checkForUpdates();

    // Scheme, host and port the request goes to; the build's update host by default.
    void setServer(const QUrl &origin);

private slots:
    void onUpdateCheckReply();

private:
    QNetworkAccessManager *network = nullptr;
    QNetworkReply *pendingReply = nullptr;
    QUrl m_server;
};
