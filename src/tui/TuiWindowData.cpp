// The terminal front end's data: the settings it reads, the spots it is handed, the list it
// shows, and the marks and contacts it stores. No curses here.
#include "tui/TuiWindow.h"

#include "desktop/records/ContactLog.h"
#include "desktop/records/ContactStatusStore.h"
#include "desktop/records/DataFiles.h"
#include "desktop/records/SettingsFile.h"
#include "model/StationModel.h"
#include "sources/DxSpotBurst.h"
#include "tui/TuiSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

// The key of the shown row at `index`, or empty when there is none.
QString keyOfShownRow(const StationModel &model, const QList<int> &shown, int index)
{
    if (index < 0 || index >= shown.size())
        return QString();
    return model.spotRef(shown.at(index)).key();
}

// Creates the data folder when it is missing; when that fails, says why in the system's words.
// A plain file in the folder's place is left as it is.
bool makeDataDir(const QString &path, QString *error)
{
    if (QDir().mkpath(path))
        return true;
    // QDir keeps the reason to itself; the system says it again for the folder itself.
    int reason = ENOTDIR;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
            return true;
        reason = errno;
    }
    if (error)
        *error = qt_error_string(reason);
    return false;
}

} // namespace

QString TuiWindow::dataDir() const
{
    return DataFiles::dataDirPath();
}

QString TuiWindow::contactStatusPath() const
{
    return ContactStatusStore::filePath();
}

// When load returns false the members keep their defaults from the class, such as a 60 s refresh
// and port 23. The six values are read into a local first, so a failed load changes none of them.
void TuiWindow::loadSettings()
{
    TuiSettings settings;
    if (!TuiSettings::load(SettingsFile::filePath(), settings))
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
    // As in the desktop window: a cluster's burst is merged once per turn of the event loop,
    // so that keys, painting and signals are served while a backlog comes in.
    if (m_dxBurst->hold(sender(), spots))
        return;
    mergeHeldDxSpots();
    mergeIntoTable(spots, 1, false);
}

void TuiWindow::mergeHeldDxSpots()
{
    m_dxBurst->flush();
}

void TuiWindow::mergeIntoTable(const QList<StationSpot> &spots, int answers, bool dxInOrder)
{
    const QString selectedKey = keyOfShownRow(*model, visibleList, selectedIndex);
    pendingFetches = std::max(pendingFetches - answers, 0);
    if (dxInOrder)
        model->mergeDxSpotsInOrder(spots);
    else
        model->mergeSpots(spots);
    applyContactStatus();
    lastFetch = model->currentUtc().toLocalTime();
    rebuildVisibleList(selectedKey);
    dirty = true;
}

void TuiWindow::onFetchError(QString error)
{
    // Held spots came first; merged first, the fetch count comes out as one by one.
    mergeHeldDxSpots();
    pendingFetches = std::max(pendingFetches - 1, 0);
    if (!noteShowing())
        showStatusMessage(QStringLiteral("Fetch error: ") + error, 8000);
}

void TuiWindow::onFetchStarted()
{
    mergeHeldDxSpots();
    pendingFetches += 1;
    if (!noteShowing())
        showStatusMessage(QStringLiteral("Fetching spots…"), 3000);
}

void TuiWindow::applyContactStatus()
{
    ContactStatusStore::apply(*model, contactStatus, model->currentUtc());
}

void TuiWindow::rebuildVisibleList()
{
    rebuildVisibleList(keyOfShownRow(*model, visibleList, selectedIndex));
}

void TuiWindow::rebuildVisibleList(const QString &selectedKey)
{
    visibleList.clear();
    visiblePerSource.fill(0);
    const QDateTime now = model->currentUtc();
    // In 64 bits, so that no setting can make the limit wrap.
    const qint64 maxAgeSecs = qint64(maxAgeMins) * 60;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const StationSpot &spot = model->spotRef(row);
        if (!(spot.freqKhz > 0))
            continue;
        if (spot.comments.contains(QLatin1String("qrt"), Qt::CaseInsensitive))
            continue;
        if (!TuiText::isSourceOn(switches, spot.source))
            continue;
        if (maxAgeMins > 0 && spot.spotTime.isValid() && spot.spotTime.secsTo(now) > maxAgeSecs)
            continue;
        if (spot.status == SpotStatus::Contacted || spot.status == SpotStatus::NotHeard)
            continue;
        if (!searchText.isEmpty() && !spot.callsign.contains(searchText, Qt::CaseInsensitive)
            && !spot.reference.contains(searchText, Qt::CaseInsensitive)
            && !spot.referenceName.contains(searchText, Qt::CaseInsensitive))
            continue;
        visibleList.append(row);
        if (spot.source >= 0 && spot.source < int(visiblePerSource.size()))
            ++visiblePerSource[size_t(spot.source)];
    }

    const int length = int(visibleList.size());
    if (length == 0) {
        selectedIndex = 0;
        scrollTop = 0;
        return;
    }
    // Rows have one key each and the list keeps the model's order, so the selected key's
    // row is found by key and then by a binary search.
    int reselected = -1;
    const int modelRow = selectedKey.isEmpty() ? -1 : model->rowOfKey(selectedKey);
    if (modelRow >= 0) {
        const auto it = std::lower_bound(visibleList.cbegin(), visibleList.cend(), modelRow);
        if (it != visibleList.cend() && *it == modelRow)
            reselected = int(it - visibleList.cbegin());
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
    return model->spotAt(visibleList.at(selectedIndex));
}

bool TuiWindow::markSelected(int status, QString *logError)
{
    if (visibleList.isEmpty())
        return true;
    const StationSpot spot = selectedSpot();
    ContactStatusStore::markStation(*model, contactStatus, spot, status,
                                    model->currentUtc(), ContactStatusStore::Group::Ignore);
    saveContactStatus();
    const bool logged = status != SpotStatus::Contacted || logContact(spot, logError);
    rebuildVisibleList();
    dirty = true;
    return logged;
}

void TuiWindow::loadContactStatus()
{
    contactStatus = ContactStatusStore::load(contactStatusPath(), model->currentUtc());
}

void TuiWindow::saveContactStatus()
{
    // Every entry held, however old: the age rule applies when the file is read again. A
    // plain file in the data folder's place is left alone, and the save then fails.
    QString error;
    const bool saved = makeDataDir(dataDir(), &error)
        && ContactStatusStore::save(contactStatusPath(), contactStatus, model->currentUtc(),
                                    ContactStatusStore::Keep::Everything, &error);
    // Said once a run; the marks stay in memory and every later mark tries again.
    if (!saved && !contactStatusWriteFailureShown) {
        contactStatusWriteFailureShown = true;
        showNote(DataFiles::failureNote(
            QStringLiteral("Cannot write contact marks ~/.varnel/contact-status.json"), error));
    }
}

bool TuiWindow::logContact(const StationSpot &spot, QString *error)
{
    if (!makeDataDir(dataDir(), error))
        return false;
    const QDateTime now = model->currentUtc();
    return ContactLog::append(ContactLog::filePath(spot.source, now.date()),
                              ContactLog::terminalRecord(spot, myCallsign, now), error);
}
