/*
 * Turns settings.json into a DesktopSettings record and back. Reading runs from read through
 * readObject, which parses the bytes and grades any failure, to fromJson, which fills the record
 * key by key; writing runs from write through toBytes and toJson to an atomic file replacement. No
 * state is kept between calls: the one shared table is constant and maps a source number to its
 * switch. The key texts stand separately in fromJson and toJson, so a setting survives a save and
 * a reload only while both spell its key alike.
 */
#include "desktop/records/SettingsFile.h"

#include "desktop/records/DataFiles.h"
#include "desktop/records/JsonRules.h"
#include "sources/ProgrammeFeed.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <iterator>

using JsonRules::jsonBool;
using JsonRules::jsonInt;
using JsonRules::jsonString;

namespace {

// The record's switch of each source, by SpotSource value; the keys are the feed table's,
// and DX, which is no programme feed, has its own.
using SourceSwitch = bool DesktopSettings::Sources::*;
// Indexed directly by the source number, so the order here is part of the meaning: entry 0 is sota
// and entry 5 is dx. Both readSources and toJson go through this table, so a reordered entry would
// move a switch to another key in both directions.
constexpr SourceSwitch kSourceSwitches[] = {
    &DesktopSettings::Sources::sota,   &DesktopSettings::Sources::pota,
    &DesktopSettings::Sources::wwff,   &DesktopSettings::Sources::wwbota,
    &DesktopSettings::Sources::bota,   &DesktopSettings::Sources::dx,
    &DesktopSettings::Sources::gma,
};
// Stops the build when a source is added without its switch. It compares the count only; the order
// has to be kept by hand.
static_assert(std::size(kSourceSwitches) == SpotSource::Unknown);
constexpr char kDxSourceKey[] = "dx";

// A finite JSON number clamped into the range; anything else gives 0.
double readCoordinate(const QJsonObject &object, const char *key, double limit)
{
    // An absent key yields an undefined value, which is no double, so it takes the same path to 0
    // as a text such as "47.5".
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return 0;
    // With a limit of 90, 95.2 becomes 90 and -120 becomes -90.
    return std::clamp(value.toDouble(), -limit, limit);
}

// Each field is read on its own with the value of a fresh RigConfig as its fallback, so one bad
// entry does not discard the others. A "hamlib" value that is no object arrives here as an empty
// object.
RigConfig readRigConfig(const QJsonObject &hamlib)
{
    const RigConfig defaults;
    RigConfig config;
    config.rigModel = jsonInt(hamlib, "rigModel", defaults.rigModel, 1, 99999);
    config.port = jsonString(hamlib, "port", defaults.port);
    config.baudRate = jsonInt(hamlib, "baudRate", defaults.baudRate, 300, 115200);
    config.dataBits = jsonInt(hamlib, "dataBits", defaults.dataBits, 7, 8);
    config.stopBits = jsonInt(hamlib, "stopBits", defaults.stopBits, 1, 2);
    config.parity = jsonInt(hamlib, "parity", defaults.parity, 0, 2);
    config.handshake = jsonInt(hamlib, "handshake", defaults.handshake, 0, 2);
    config.dtrState = jsonInt(hamlib, "dtrState", defaults.dtrState, 0, 2);
    config.rtsState = jsonInt(hamlib, "rtsState", defaults.rtsState, 0, 2);
    config.pttType = jsonInt(hamlib, "pttType", defaults.pttType, 0, 3);
    return config;
}

// One {"host", "port"} object; false when its trimmed host is empty.
bool readClusterEntry(const QJsonObject &object, DxClusterEntry *entry)
{
    // Trimmed before the emptiness test below, so a host made of blanks counts as no host and the
    // entry is dropped.
    entry->host = jsonString(object, "host", QString()).trimmed();
    // Clamped as an int before the narrowing to 16 bits. Narrowed first, 70000 would wrap to 4464
    // and pass as a valid port.
    entry->port = quint16(std::clamp(
        JsonRules::wholeNumber(object.value(QLatin1String("port")), kDefaultDxClusterPort),
        DesktopSettings::kMinClusterPort, DesktopSettings::kMaxClusterPort));
    // Both fields have been overwritten by now even when the answer is false, which lets
    // readClusters reuse one entry for all its calls without carrying over an earlier host or
    // port.
    return !entry->host.isEmpty();
}

// Builds the cluster list in file order and never returns it empty: the list form comes first,
// then the single object, then the default entry.
QList<DxClusterEntry> readClusters(const QJsonObject &object)
{
    QList<DxClusterEntry> clusters;
    const QJsonValue list = object.value(QLatin1String("dxClusters"));
    DxClusterEntry entry;
    // The choice depends on the array having elements, not on their being usable. For [{"host": "
    // "}] the single-cluster key is not consulted, and the result is the default entry.
    if (list.isArray() && !list.toArray().isEmpty()) {
        for (const QJsonValue &element : list.toArray()) {
            // Elements that are no objects or have no host are skipped singly; the good ones
            // around them stay.
            if (element.isObject() && readClusterEntry(element.toObject(), &entry))
                clusters.append(entry);
        }
    } else {
        // The single-cluster form of earlier versions.
        const QJsonValue legacy = object.value(QLatin1String("dxcluster"));
        if (legacy.isObject() && readClusterEntry(legacy.toObject(), &entry))
            clusters.append(entry);
    }
    if (clusters.isEmpty())
        clusters.append(DxClusterEntry::defaultEntry());
    return clusters;
}

// Appends one text per array element, with empty text as the fallback, so positions match the file
// and nothing is filtered out. A missing key or a value that is no array gives an empty list.
QStringList readStrings(const QJsonObject &object, const char *key)
{
    QStringList strings;
    for (const QJsonValue &element : object.value(QLatin1String(key)).toArray())
        strings.append(jsonString(element, QString()));
    return strings;
}

QSet<QString> readStringSet(const QJsonObject &object, const char *key)
{
    // Held in a named list because both iterators below must come from the same container; two
    // separate calls would give a range across two lists. Duplicates collapse in the set.
    const QStringList strings = readStrings(object, key);
    return QSet<QString>(strings.cbegin(), strings.cend());
}

QJsonArray stringArray(const QStringList &strings)
{
    return QJsonArray::fromStringList(strings);
}

// The elements come out in the set's iteration order, which is unspecified, so the array's order
// carries no meaning; readStringSet discards it again.
QJsonArray stringArray(const QSet<QString> &strings)
{
    QJsonArray array;
    for (const QString &text : strings)
        array.append(text);
    return array;
}

} // namespace

namespace SettingsFile {

QString filePath()
{
    return DataFiles::dataFilePath(QStringLiteral("settings.json"));
}

// The checks run from the outside in: existence, folder, opening, parsing, top-level type. The
// first one that fails decides the status, which is set on every path. On success the error text
// is left untouched, so a caller that reuses a string must clear it first.
QJsonObject readObject(const QString &path, ReadStatus *status, QString *error)
{
    // Gathers what each failing path has to do: set the status, fill the error text if the caller
    // asked for one, and hand back an empty object.
    const auto fail = [&](ReadStatus failure, const QString &why) {
        *status = failure;
        if (error)
            *error = why;
        return QJsonObject();
    };
    QFile file(path);
    // Tested before opening, so that an absent file is reported as Missing with an empty text
    // instead of as a file that failed to open.
    if (!QFileInfo::exists(path))
        return fail(ReadStatus::Missing, QString());
    // A folder opens on some systems; it is no settings file either way.
    if (QFileInfo(path).isDir())
        return fail(ReadStatus::Unreadable, QStringLiteral("is a folder"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(ReadStatus::Unreadable, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file of zero bytes ends here too, since empty input is not valid JSON; it is NotAnObject
    // and not Missing.
    if (parseError.error != QJsonParseError::NoError)
        return fail(ReadStatus::NotAnObject, parseError.errorString());
    // Valid JSON can still have the wrong top level: [1, 2] parses without an error and is turned
    // away here.
    if (!document.isObject())
        return fail(ReadStatus::NotAnObject, QStringLiteral("not a JSON object"));
    *status = ReadStatus::Read;
    return document.object();
}

ReadResult read(const QString &path)
{
    ReadResult result;
    const QJsonObject object = readObject(path, &result.status, &result.error);
    // NotAnObject goes through fromJson with an empty object, which is how it gets the default
    // cluster entry. The other two failures skip this and keep the record as ReadResult created
    // it.
    if (result.status == ReadStatus::Read || result.status == ReadStatus::NotAnObject)
        result.settings = fromJson(object);
    return result;
}

DesktopSettings::Sources readSources(const QJsonObject &settingsObject)
{
    const DesktopSettings::Sources defaults;
    const QJsonObject sources = settingsObject.value(QLatin1String("sources")).toObject();
    DesktopSettings::Sources s;
    // The feed table supplies both the JSON key and the index into kSourceSwitches, so each
    // programme source needs no line of its own here.
    for (const ProgrammeFeed &feed : ProgrammeFeed::inSourceOrder()) {
        const SourceSwitch member = kSourceSwitches[feed.source];
        s.*member = jsonBool(sources, feed.settingsKey, defaults.*member);
    }
    // Read apart from the loop because DX has no row in the feed table.
    s.dx = jsonBool(sources, kDxSourceKey, defaults.dx);
    return s;
}

// Treats every key independently, so damaged values cost only their own settings. An empty object
// is a valid input and is what read passes for a file without a JSON object.
DesktopSettings fromJson(const QJsonObject &object)
{
    using S = DesktopSettings;
    const S defaults;
    S s;
    s.callsign = jsonString(object, "callsign", defaults.callsign);
    s.sotaRef = jsonString(object, "sotaRef", defaults.sotaRef);
    s.maxAgeMins = jsonInt(object, "maxAgeMins", defaults.maxAgeMins, S::kMinMaxAgeMins,
                           S::kMaxMaxAgeMins);
    s.refreshIntervalSecs =
        jsonInt(object, "refreshIntervalSecs", defaults.refreshIntervalSecs,
                S::kMinRefreshIntervalSecs, S::kMaxRefreshIntervalSecs);
    s.hasUserLocation = jsonBool(object, "hasUserLocation", defaults.hasUserLocation);
    // Without the flag the coordinates in the file are ignored and the record keeps its initial
    // ones, though toJson writes both numbers in either case.
    if (s.hasUserLocation) {
        s.latitude = readCoordinate(object, "latitude", S::kMaxLatitudeDegrees);
        s.longitude = readCoordinate(object, "longitude", S::kMaxLongitudeDegrees);
    }
    const QJsonValue hamlib = object.value(QLatin1String("hamlib"));
    // Only an absent key is undefined. A "hamlib" of null or of a wrong type still sets
    // hasRigConfig, and its fields are then read from an empty object.
    s.hasRigConfig = !hamlib.isUndefined();
    if (s.hasRigConfig)
        s.rigConfig = readRigConfig(hamlib.toObject());

    s.sources = readSources(object);

    s.dxClusters = readClusters(object);

    const QJsonObject modes = object.value(QLatin1String("modes")).toObject();
    s.modes.ssb = jsonBool(modes, "ssb", defaults.modes.ssb);
    s.modes.cw = jsonBool(modes, "cw", defaults.modes.cw);
    s.modes.am = jsonBool(modes, "am", defaults.modes.am);
    s.modes.fm = jsonBool(modes, "fm", defaults.modes.fm);
    s.modes.other = jsonBool(modes, "other", defaults.modes.other);

    // The outer max holds the result at 0 or above even if the fallback were negative.
    s.statusFilter = std::max(0, jsonInt(object, "statusFilter", defaults.statusFilter, 0,
                                         S::kStatusFilterItems - 1));
    s.sortColumn = jsonInt(object, "sortColumn", defaults.sortColumn, 0, S::kMaxSortColumn);
    const QJsonValue sortOrder = object.value(QLatin1String("sortOrder"));
    // A fraction counts as 0, so 0.5 means ascending.
    s.sortDescending = sortOrder.isDouble() ? JsonRules::wholeNumber(sortOrder, 0) > 0
                                            : defaults.sortDescending;
    s.disabledBands = readStrings(object, "disabledBands");
    s.potaPrograms = readStringSet(object, "potaPrograms");
    s.sotaAssociations = readStringSet(object, "sotaAssociations");
    s.watchCallsigns = readStrings(object, "watchCallsigns");
    s.watchReferences = readStrings(object, "watchReferences");

    s.wsEnabled = jsonBool(object, "wsEnabled", defaults.wsEnabled);
    s.wsPort = jsonInt(object, "wsPort", defaults.wsPort, S::kMinApiPort, S::kMaxApiPort);
    s.wsHost = jsonString(object, "wsHost", defaults.wsHost);
    s.ksEnabled = jsonBool(object, "ksEnabled", defaults.ksEnabled);
    s.ksHost = jsonString(object, "ksHost", defaults.ksHost);
    s.ksPort = jsonInt(object, "ksPort", defaults.ksPort, S::kMinApiPort, S::kMaxApiPort);
    s.autoAtu = jsonBool(object, "autoAtu", defaults.autoAtu);

    s.windowGeometry = jsonString(object, "windowGeometry", QString());
    s.windowState = jsonString(object, "windowState", QString());
    s.splitterState = jsonString(object, "splitterState", QString());
    return s;
}

// Writes every key whatever its value, with no clamping; ranges are enforced when the file is
// read.
QJsonObject toJson(const DesktopSettings &s)
{
    QJsonObject object;
    object.insert(QStringLiteral("callsign"), s.callsign);
    object.insert(QStringLiteral("sotaRef"), s.sotaRef);
    object.insert(QStringLiteral("maxAgeMins"), s.maxAgeMins);
    object.insert(QStringLiteral("refreshIntervalSecs"), s.refreshIntervalSecs);
    object.insert(QStringLiteral("hasUserLocation"), s.hasUserLocation);
    object.insert(QStringLiteral("latitude"), s.latitude);
    object.insert(QStringLiteral("longitude"), s.longitude);

    const RigConfig &rig = s.rigConfig;
    // Written without regard to hasRigConfig, and since fromJson tests only for the key, a file
    // saved here reads back with the flag set.
    object.insert(QStringLiteral("hamlib"),
                  QJsonObject{{QStringLiteral("rigModel"), rig.rigModel},
                              {QStringLiteral("port"), rig.port},
                              {QStringLiteral("baudRate"), rig.baudRate},
                              {QStringLiteral("dataBits"), rig.dataBits},
                              {QStringLiteral("stopBits"), rig.stopBits},
                              {QStringLiteral("parity"), rig.parity},
                              {QStringLiteral("handshake"), rig.handshake},
                              {QStringLiteral("dtrState"), rig.dtrState},
                              {QStringLiteral("rtsState"), rig.rtsState},
                              {QStringLiteral("pttType"), rig.pttType}});

    // In the order sota, pota, wwff, wwbota, bota, gma, dx, which does not show in the file:
    // the object keeps its keys sorted.
    QJsonObject sources;
    for (const ProgrammeFeed &feed : ProgrammeFeed::inSourceOrder())
        sources.insert(QLatin1String(feed.settingsKey), s.sources.*kSourceSwitches[feed.source]);
    sources.insert(QLatin1String(kDxSourceKey), s.sources.dx);
    object.insert(QStringLiteral("sources"), sources);

    QJsonArray clusters;
    // The array keeps the order of the list. An empty list is stored as [], which readClusters
    // turns into the default entry.
    for (const DxClusterEntry &entry : s.dxClusters) {
        clusters.append(QJsonObject{{QStringLiteral("host"), entry.host},
                                    {QStringLiteral("port"), int(entry.port)}});
    }
    object.insert(QStringLiteral("dxClusters"), clusters);

    object.insert(QStringLiteral("modes"),
                  QJsonObject{{QStringLiteral("ssb"), s.modes.ssb},
                              {QStringLiteral("cw"), s.modes.cw},
                              {QStringLiteral("am"), s.modes.am},
                              {QStringLiteral("fm"), s.modes.fm},
                              {QStringLiteral("other"), s.modes.other}});

    object.insert(QStringLiteral("statusFilter"), s.statusFilter);
    object.insert(QStringLiteral("sortColumn"), s.sortColumn);
    // Stored as a number because fromJson takes anything above 0 as descending and falls back to
    // the default for a value that is no number.
    object.insert(QStringLiteral("sortOrder"), s.sortDescending ? 1 : 0);
    object.insert(QStringLiteral("disabledBands"), stringArray(s.disabledBands));
    object.insert(QStringLiteral("potaPrograms"), stringArray(s.potaPrograms));
    object.insert(QStringLiteral("sotaAssociations"), stringArray(s.sotaAssociations));
    object.insert(QStringLiteral("watchCallsigns"), stringArray(s.watchCallsigns));
    object.insert(QStringLiteral("watchReferences"), stringArray(s.watchReferences));
    object.insert(QStringLiteral("wsEnabled"), s.wsEnabled);
    object.insert(QStringLiteral("wsPort"), s.wsPort);
    object.insert(QStringLiteral("wsHost"), s.wsHost);
    object.insert(QStringLiteral("ksEnabled"), s.ksEnabled);
    object.insert(QStringLiteral("ksHost"), s.ksHost);
    object.insert(QStringLiteral("ksPort"), s.ksPort);
    object.insert(QStringLiteral("autoAtu"), s.autoAtu);
    object.insert(QStringLiteral("windowGeometry"), s.windowGeometry);
    object.insert(QStringLiteral("windowState"), s.windowState);
    object.insert(QStringLiteral("splitterState"), s.splitterState);
    return object;
}

QByteArray toBytes(const DesktopSettings &settings)
{
    return DataFiles::indentedJson(toJson(settings));
}

bool write(const QString &path, const DesktopSettings &settings, QString *error)
{
    // The bytes come from toBytes, so a caller can compare them with a file's content to see
    // whether a save would change it.
    return DataFiles::writeFileAtomically(path, toBytes(settings), error);
}

} // namespace SettingsFile
