// The terminal front end as `varnel --text` runs it, with two additions for tests.
//
// Programme spots read from the JSON file named by VARNEL_TEST_BATCHES are handed to the
// fetchers' spotsReady signals once the event loop runs, as if each feed had answered. The
// real feed hosts cannot be reached from a test and their certificates cannot be faked.
// File shape: {"pota": [spot, …], "sota": […], …, "gma": […]}; a spot is an object with
// "callsign", "reference", "referenceName", "freqKhz", "mode", "ageSecs" (absent: no time;
// counted back from the window's clock), "spotter", "comments" and optionally "source" (a
// number overriding the feed's own).
//
// When VARNEL_TEST_CLOCK names a file, the window's clock is the UTC time written in it
// (Qt::ISODate), read again at every look, so a test can stop time and move it; while the
// file holds no valid time the system clock stands in.
//
// When VARNEL_TEST_MESSAGE_CLOCK names a file, the steady clock that times the status line's
// messages reads the whole number of milliseconds written in it, again at every look; while
// the file holds no number the real steady clock stands in.
#include "model/StationModel.h"
#include "model/StationSpot.h"
#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "tui/TuiWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

StationSpot spotFrom(const QJsonObject &object, int source, const QDateTime &nowUtc)
{
    StationSpot spot;
    spot.source = object.value(QLatin1String("source")).toInt(source);
    spot.callsign = object.value(QLatin1String("callsign")).toString();
    spot.reference = object.value(QLatin1String("reference")).toString();
    spot.referenceName = object.value(QLatin1String("referenceName")).toString();
    spot.freqKhz = object.value(QLatin1String("freqKhz")).toDouble();
    spot.mode = object.value(QLatin1String("mode")).toString();
    if (object.contains(QLatin1String("ageSecs"))) {
        spot.spotTime = nowUtc.addSecs(
            -qint64(object.value(QLatin1String("ageSecs")).toDouble()));
    }
    spot.spotter = object.value(QLatin1String("spotter")).toString();
    spot.comments = object.value(QLatin1String("comments")).toString();
    return spot;
}

template <class Feed>
void deliver(TuiWindow &window, const QJsonObject &batches, const char *name, int source)
{
    if (!batches.contains(QLatin1String(name)))
        return;
    const QDateTime nowUtc = window.findChild<StationModel *>()->currentUtc();
    QList<StationSpot> spots;
    for (const QJsonValue &value : batches.value(QLatin1String(name)).toArray())
        spots.append(spotFrom(value.toObject(), source, nowUtc));
    Feed *feed = window.findChild<Feed *>();
    QMetaObject::invokeMethod(feed, "spotsReady", Qt::DirectConnection,
                              Q_ARG(QList<StationSpot>, spots));
}

void deliverAll(TuiWindow &window, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject batches = QJsonDocument::fromJson(file.readAll()).object();
    deliver<PotaSpotFetcher>(window, batches, "pota", SpotSource::POTA);
    deliver<SotaSpotFetcher>(window, batches, "sota", SpotSource::SOTA);
    deliver<WwffSpotFetcher>(window, batches, "wwff", SpotSource::WWFF);
    deliver<WwbotaSpotFetcher>(window, batches, "wwbota", SpotSource::WWBOTA);
    deliver<BotaSpotFetcher>(window, batches, "bota", SpotSource::BOTA);
    deliver<GmaSpotFetcher>(window, batches, "gma", SpotSource::GMA);
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(dropMessage);
    QCoreApplication app(argc, argv);
    TuiWindow window;
    const QString clockPath = qEnvironmentVariable("VARNEL_TEST_CLOCK");
    if (!clockPath.isEmpty()) {
        window.findChild<StationModel *>()->setClock([clockPath] {
            QFile file(clockPath);
            if (!file.open(QIODevice::ReadOnly))
                return QDateTime();
            return QDateTime::fromString(QString::fromUtf8(file.readAll().trimmed()), Qt::ISODate);
        });
    }
    const QString messageClockPath = qEnvironmentVariable("VARNEL_TEST_MESSAGE_CLOCK");
    if (!messageClockPath.isEmpty()) {
        window.setMessageClock([messageClockPath] {
            QFile file(messageClockPath);
            bool ok = false;
            const qint64 ms =
                file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&ok) : 0;
            return ok ? ms : QDeadlineTimer::current().deadline();
        });
    }
    window.start();
    const QString batches = qEnvironmentVariable("VARNEL_TEST_BATCHES");
    QTimer::singleShot(0, &window, [&window, batches] { deliverAll(window, batches); });
    return app.exec();
}
