// The window as the local API sees it: the values its objects read, the hooks its commands
// call (thin glue over the window's own controls and handlers, so a change made through the
// API moves the same widgets a user moves) and the start of its server.
#include "desktop/MainWindow.h"

#include "api/ApiJson.h"
#include "api/WsServer.h"
#include "model/SpotFilterProxyModel.h"
#include "model/StationModel.h"
#include "sources/ProgrammeFeed.h"
#include "sources/SpotFetcher.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include <array>
#include <cstddef>
#include <utility>

// The API's cap on the refresh interval is what the feeds' poll timer can hold.
static_assert(ApiJson::kMaxRefreshIntervalSecs == SpotFetcher::kMaxPollSecs);

// Needs wsServer to exist, since it is used here unchecked; restartApiServer() tests the pointer
// and stops the old listener before it calls this.
void MainWindow::startApiServer()
{
    // The cast keeps only the low 16 bits, so wsPort has to be within 0 to 65535 by now.
    if (wsServer->start(quint16(wsPort), wsHost)) {
        // The address actually listened on: any host text but "0.0.0.0" means loopback.
        statusBar()->showMessage(QStringLiteral("WebSocket API listening on %1:%2")
                                     .arg(wsServer->serverAddress().toString())
                                     .arg(wsPort),
                                 kApiListeningMessageMs);
    } else {
        statusBar()->showMessage(
            QStringLiteral("WebSocket API: failed to listen on port %1").arg(wsPort),
            kApiListenFailedMessageMs);
    }
}

// ---- read ----

bool MainWindow::isRadioConnected() const
{
    // With no hamlib object the answer is false, and the call after && is not made.
    return hamlib && hamlib->isConnected();
}

// Answers from the stored reading without asking the radio, so a caller that needs a live link has
// to check isRadioConnected() as well.
double MainWindow::radioFreqKhz() const
{
    return lastRadioKhz;
}

QString MainWindow::radioMode() const
{
    return lastRadioMode;
}

int MainWindow::visibleSpotCount() const
{
    return spotProxy->rowCount();
}

int MainWindow::totalSpotCount() const
{
    return stationModel->rowCount();
}

// Copies of the rows that pass the filters, in the proxy's row order.
QList<StationSpot> MainWindow::visibleSpots() const
{
    const int rows = spotProxy->rowCount();
    QList<StationSpot> spots;
    spots.reserve(rows);
    // A proxy row is no model row: in an unsorted table whose first two model rows are filtered
    // out, proxy row 0 is model row 2. Hence the mapping before spotAt().
    for (int row = 0; row < rows; ++row)
        spots.append(stationModel->spotAt(spotProxy->mapToSource(spotProxy->index(row, 0)).row()));
    return spots;
}

QList<StationSpot> MainWindow::allSpots() const
{
    const int rows = stationModel->rowCount();
    QList<StationSpot> spots;
    spots.reserve(rows);
    for (int row = 0; row < rows; ++row)
        spots.append(stationModel->spotAt(row));
    return spots;
}

// Builds a row's JSON on first demand and leaves it with the model, so later lists reuse the text.
// Empty text means "not built yet". The argument is a station model row, never a proxy row.
QByteArray MainWindow::spotJsonOfRow(int modelRow) const
{
    QByteArray text = stationModel->rowText(modelRow);
    if (text.isEmpty()) {
        ApiJson::appendSpot(text, stationModel->spotRef(modelRow));
        stationModel->keepRowText(modelRow, text);
    }
    return text;
}

// Joins the rows' kept texts, so a row that is also in the full list need not be serialised again
// for it.
QByteArray MainWindow::visibleSpotListJson() const
{
    const int rows = spotProxy->rowCount();
    QList<QByteArray> objects;
    objects.reserve(rows);
    for (int row = 0; row < rows; ++row)
        objects.append(spotJsonOfRow(spotProxy->mapToSource(spotProxy->index(row, 0)).row()));
    return ApiJson::joinSpotList(objects);
}

QByteArray MainWindow::allSpotListJson() const
{
    const int rows = stationModel->rowCount();
    QList<QByteArray> objects;
    objects.reserve(rows);
    for (int row = 0; row < rows; ++row)
        objects.append(spotJsonOfRow(row));
    return ApiJson::joinSpotList(objects);
}

// Of these keys, applyConfigJson() takes back only maxAgeMins and refreshIntervalSecs.
QJsonObject MainWindow::configJson() const
{
    return QJsonObject{
        {QStringLiteral("callsign"), myCallsign},
        {QStringLiteral("sotaRef"), sotaRef},
        {QStringLiteral("maxAgeMins"), maxAgeMins},
        {QStringLiteral("refreshIntervalSecs"), refreshIntervalSecs},
        {QStringLiteral("wsEnabled"), wsEnabled},
        {QStringLiteral("wsPort"), wsPort},
        {QStringLiteral("wsHost"), wsHost},
    };
}

// Read from the controls themselves. status_mode is the chosen entry's UserRole number, not its
// position in the list, and is 0 if no entry is chosen.
QJsonObject MainWindow::filterJson() const
{
    QJsonObject filter{
        {QStringLiteral("dx"), dxButton->isChecked()},
        {QStringLiteral("mode_ssb"), ssbButton->isChecked()},
        {QStringLiteral("mode_cw"), cwButton->isChecked()},
        {QStringLiteral("mode_am"), amButton->isChecked()},
        {QStringLiteral("mode_fm"), fmButton->isChecked()},
        {QStringLiteral("mode_other"), otherButton->isChecked()},
        {QStringLiteral("status_mode"), statusCombo->currentData(Qt::UserRole).toInt()},
        {QStringLiteral("max_age_mins"), maxAgeMins},
    };
    // DX has no entry in the feed table, which is why its key is written by hand above.
    for (const ProgrammeFeed &feed : ProgrammeFeed::all())
        filter.insert(QLatin1String(feed.apiKey), sourceButton(feed.source)->isChecked());
    return filter;
}

// ---- hooks ----

void MainWindow::refreshAll()
{
    onRefreshAll();
}

// A partial update: a key that is absent leaves its value alone.
void MainWindow::applyConfigJson(const QJsonObject &data)
{
    const QLatin1String maxAgeKey("maxAgeMins");
    if (data.contains(maxAgeKey)) {
        // The clamped number is what gets stored, filtered by and reported, so a client may read
        // back another value than it sent.
        maxAgeMins = ApiJson::clampMaxAgeMins(ApiJson::readInt(data.value(maxAgeKey)));
        spotProxy->setMaxAgeMinutes(maxAgeMins);
    }
    const QLatin1String intervalKey("refreshIntervalSecs");
    if (data.contains(intervalKey)) {
        refreshIntervalSecs =
            ApiJson::clampRefreshIntervalSecs(ApiJson::readInt(data.value(intervalKey)));
        // A new interval reaches a running timer only through a restart; feeds that are not ticked
        // stay stopped.
        restartTickedFeeds();
    }
    // Nothing else can be changed from outside: not the callsign, nor the API's own endpoint.
    saveSettings();
    if (wsServer)
        wsServer->notifyConfigChanged();
}

// Also partial: only the controls whose keys are present are touched.
void MainWindow::applyFilterJson(const QJsonObject &data)
{
    // One slot for each programme feed and a last one for DX, so inSourceOrder() must not hold
    // more than kCount entries.
    std::array<std::pair<const char *, QPushButton *>, ProgrammeFeed::kCount + 1> sources;
    const auto &feeds = ProgrammeFeed::inSourceOrder();
    for (std::size_t i = 0; i < feeds.size(); ++i)
        sources[i] = {feeds[i].apiKey, sourceButton(feeds[i].source)};
    sources.back() = {"dx", dxButton};
    const std::pair<const char *, QPushButton *> modes[] = {
        {"mode_ssb", ssbButton}, {"mode_cw", cwButton},       {"mode_am", amButton},
        {"mode_fm", fmButton},   {"mode_other", otherButton},
    };
    // The buttons move quietly; their handler then runs once for all of them, as after a
    // click, instead of once per button that changed.
    const auto setButtons = [&data](const auto &buttons) {
        // Tells whether a key was present, not whether a button moved: {"dx": true} with DX
        // already ticked still runs the source handler.
        bool given = false;
        for (const auto &[key, button] : buttons) {
            const QLatin1String name(key);
            if (!data.contains(name))
                continue;
            given = true;
            // Lasts for one pass of the loop, so the button's signals work again before the
            // handler runs.
            const QSignalBlocker quiet(button);
            button->setChecked(ApiJson::readBool(data.value(name)));
        }
        return given;
    };
    // Both groups are in place before either handler runs. {"dx": true, "mode_cw": false} sets two
    // buttons, then calls each handler once.
    const bool sourceGiven = setButtons(sources);
    const bool modeGiven = setButtons(modes);
    if (sourceGiven)
        onSourceFilterChanged();
    if (modeGiven)
        onModeFilterChanged();

    const QLatin1String statusKey("status_mode");
    if (data.contains(statusKey)) {
        // Matched against the entries' data; a number that no entry carries leaves the choice as
        // it was.
        const int wanted = ApiJson::readInt(data.value(statusKey));
        for (int index = 0; index < statusCombo->count(); ++index) {
            if (statusCombo->itemData(index, Qt::UserRole).toInt() == wanted) {
                // Signals are not blocked here, and Qt emits an index change only if the entry
                // differs from the current one.
                statusCombo->setCurrentIndex(index);
                break;
            }
        }
    }
    const QLatin1String maxAgeKey("max_age_mins");
    if (data.contains(maxAgeKey)) {
        maxAgeMins = ApiJson::clampMaxAgeMins(ApiJson::readInt(data.value(maxAgeKey)));
        spotProxy->setMaxAgeMinutes(maxAgeMins);
    }
    // Goes in through the search box, and filterJson() does not report it.
    const QLatin1String searchKey("search");
    if (data.contains(searchKey))
        searchEdit->setText(ApiJson::readText(data.value(searchKey)));

    // A message with only max_age_mins runs neither button handler, so this save is the one that
    // keeps it.
    saveSettings();
    if (wsServer)
        wsServer->notifyFilterChanged();
}

// Without a server the change is dropped, not queued.
void MainWindow::notifySpotStatus(const QString &key, int status)
{
    if (wsServer)
        wsServer->notifySpotStatusChanged(key, status);
}
