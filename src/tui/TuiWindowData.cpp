// The terminal front end's data: the settings it reads, the spots it is handed, the list it
// shows, and the marks and contacts it stores. No curses here.
#include "tui/TuiWindow.h"

#include "desktop/records/DataFiles.h"
#include "model/StationModel.h"
#include "tui/TuiSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kStationMatchKhz = 1.0;

bool isSameStation(const StationSpot &row, const StationSpot &marked)
{
    return row.callsign.compare(marked.callsign, Qt::CaseInsensitive) == 0
        && std::fabs(row.freqKhz - marked.freqKhz) <= kStationMatchKhz;
}

} // namespace

QString TuiWindow::dataDir() const
{
    return DataFiles::dataDirPath();
}

QString TuiWindow::contactStatusPath() const
{
    return DataFiles::dataFilePath(QStringLiteral("contact-status.json"));
}

void TuiWindow::loadSettings()
{
    TuiSettings settings;
    if (!TuiSettings::load(DataFiles::dataFilePath(QStringLiteral("settings.json")), settings))
        return;
    myCallsign = settings.myCallsign;
    refreshIntervalSecs = settings.refreshIntervalSecs;
    maxAgeMins = settings.maxAgeMins;
    switches = settings.sources;
    dxHost = settings.dxHost;
    dxPort = settings.dxPort;
}

void TuiWindow::onSpotsReady(QList<StationSpot> spots)
{
    pendingFetches = std::max(pendingFetches - 1, 0);
    model->mergeSpots(spots);
    applyContactStatus();
    lastFetch = QDateTime::currentDateTime();
    rebuildVisibleList();
    dirty = true;
}

void TuiWindow::onFetchError(QString error)
{
    pendingFetches = std::max(pendingFetches - 1, 0);
    showStatusMessage(QStringLiteral("Fetch error: ") + error, 8000);
}

void TuiWindow::onFetchStarted()
{
    pendingFetches += 1;
    showStatusMessage(QStringLiteral("Fetching spots…"), 3000);
}

void TuiWindow::applyContactStatus()
{
    if (contactStatus.isEmpty())
        return;
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-kMarkLifetimeSecs);
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString key = model->spotAt(row).key();
        const auto entry = contactStatus.constFind(key);
        if (entry != contactStatus.constEnd() && entry->timestamp >= cutOff)
            model->setStatusByKey(key, entry->status);
    }
}

void TuiWindow::rebuildVisibleList()
{
    QString selectedKey;
    if (selectedIndex >= 0 && selectedIndex < visibleList.size())
        selectedKey = visibleList.at(selectedIndex).key();

    visibleList.clear();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // In 64 bits, so that no setting can make the limit wrap.
    const qint64 maxAgeSecs = qint64(maxAgeMins) * 60;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        StationSpot spot = model->spotAt(row);
        if (!(spot.freqKhz > 0))
            continue;
        if (spot.comments.contains(QLatin1String("qrt"), Qt::CaseInsensitive))
            continue;
        if (!switches.isOn(spot.source))
            continue;
        if (maxAgeMins > 0 && spot.spotTime.isValid() && spot.spotTime.secsTo(now) > maxAgeSecs)
            continue;
        if (spot.status == SpotStatus::Contacted || spot.status == SpotStatus::NotHeard)
            continue;
        if (!searchText.isEmpty() && !spot.callsign.contains(searchText, Qt::CaseInsensitive)
            && !spot.reference.contains(searchText, Qt::CaseInsensitive)
            && !spot.referenceName.contains(searchText, Qt::CaseInsensitive))
            continue;
        visibleList.append(std::move(spot));
    }

    const int length = int(visibleList.size());
    if (length == 0) {
        selectedIndex = 0;
        scrollTop = 0;
        return;
    }
    int reselected = -1;
    if (!selectedKey.isEmpty()) {
        for (int i = 0; i < length; ++i) {
            if (visibleList.at(i).key() == selectedKey) {
                reselected = i;
                break;
            }
        }
    }
    selectedIndex = reselected >= 0 ? reselected : std::clamp(selectedIndex, 0, length - 1);

    const int rowsOnScreen = listRows();
    int top = scrollTop;
    if (selectedIndex < scrollTop)
        top = selectedIndex;
    else if (selectedIndex >= scrollTop + rowsOnScreen)
        top = selectedIndex - rowsOnScreen + 1;
    scrollTop = std::clamp(top, 0, std::max(length - rowsOnScreen, 0));
}

StationSpot TuiWindow::selectedSpot() const
{
    if (selectedIndex < 0 || selectedIndex >= visibleList.size())
        return StationSpot();
    return visibleList.at(selectedIndex);
}

void TuiWindow::markSelected(int status)
{
    if (visibleList.isEmpty())
        return;
    const StationSpot spot = selectedSpot();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    model->setStatusForStation(spot.callsign, status, spot.freqKhz);
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const StationSpot other = model->spotAt(row);
        if (isSameStation(other, spot))
            contactStatus.insert(other.key(), ContactStatus{status, now});
    }
    saveContactStatus();
    if (status == SpotStatus::Contacted)
        logContact(spot);
    rebuildVisibleList();
    dirty = true;
}

void TuiWindow::loadContactStatus()
{
    QFile file(contactStatusPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addSecs(-kMarkLifetimeSecs);
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QLatin1String("key")).toString();
        const QJsonValue statusValue = entry.value(QLatin1String("status"));
        const double number = statusValue.toDouble();
        const int status = std::floor(number) == number && std::fabs(number) < 2147483648.0
            ? int(number)
            : 0;
        const QDateTime timestamp = QDateTime::fromString(
            entry.value(QLatin1String("timestamp")).toString(), Qt::ISODate);
        if (key.isEmpty() || !timestamp.isValid() || timestamp < cutOff)
            continue;
        contactStatus.insert(key, ContactStatus{status, timestamp.toUTC()});
    }
}

void TuiWindow::saveContactStatus()
{
    // Every entry held, however old: the age rule applies when the file is read again.
    if (!QDir().mkpath(dataDir()))
        return;
    QJsonArray entries;
    for (auto it = contactStatus.cbegin(); it != contactStatus.cend(); ++it) {
        entries.append(QJsonObject{
            {QStringLiteral("key"), it.key()},
            {QStringLiteral("status"), it->status},
            {QStringLiteral("timestamp"), it->timestamp.toUTC().toString(Qt::ISODate)},
        });
    }
    DataFiles::writeFileAtomically(contactStatusPath(),
                                   QJsonDocument(entries).toJson(QJsonDocument::Indented));
}

void TuiWindow::logContact(const StationSpot &spot)
{
    if (!QDir().mkpath(dataDir()))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString path = dataDir() + QStringLiteral("/contacts-")
        + sourceName(spot.source).toLower() + QLatin1Char('-')
        + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".jsonl");
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    const QJsonObject record{
        {QStringLiteral("callsign"), spot.callsign},
        {QStringLiteral("frequencyKHz"), spot.freqKhz},
        {QStringLiteral("mode"), spot.mode},
        {QStringLiteral("myCallsign"), myCallsign},
        {QStringLiteral("reference"), spot.reference},
        {QStringLiteral("source"), sourceName(spot.source)},
        {QStringLiteral("timestamp"), now.toString(Qt::ISODate)},
    };
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << QJsonDocument(record).toJson(QJsonDocument::Compact) << '\n';
}
