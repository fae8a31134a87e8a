// The local API's JSON: the lenient reading of command members, the limits of the values a
// command may set, and the compact UTF-8 of the envelopes and of the spot objects. Spot lists
// are written straight into bytes, because building them through QJsonObject costs several
// times the merge that precedes them. Plain functions, any thread; nothing here fails.
#pragma once

#include "desktop/records/DesktopSettings.h"
#include "model/StationSpot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

namespace ApiJson {

// The settings file's limits, except for the refresh interval's cap: a command may set any
// interval that the feeds' poll timer, counting milliseconds in a signed 32-bit integer, can
// hold; the file's lower cap applies when it is next read.
constexpr int kMinMaxAgeMins = DesktopSettings::kMinMaxAgeMins;
constexpr int kMaxMaxAgeMins = DesktopSettings::kMaxMaxAgeMins;
constexpr int kMinRefreshIntervalSecs = DesktopSettings::kMinRefreshIntervalSecs;
constexpr int kMaxRefreshIntervalSecs = 2147483;

// Reading rules: a value of another JSON type reads as the empty text, 0 or false. An integer
// must be a whole number within the signed 32-bit range.
QString readText(const QJsonValue &value);
int readInt(const QJsonValue &value);
double readNumber(const QJsonValue &value);
bool readBool(const QJsonValue &value);

int clampMaxAgeMins(int minutes);
int clampRefreshIntervalSecs(int seconds);

// "SOTA", "POTA", … and "?" for anything else; "Heard", "Contacted", "Not Heard" or empty.
QString sourceText(int source);
QString statusText(int status);
// yyyy-MM-ddTHH:mm:ssZ in UTC, the fraction of a second dropped; empty when invalid or
// outside the years 1 to 9999.
QString spotTimeText(const QDateTime &time);

// Compact JSON, written as the UTF-8 bytes that go on the wire, appended to `out`.
void appendString(QByteArray &out, QStringView text);
// Shortest text that reads back to the same double; a whole value has no fraction, and a
// value JSON cannot carry (infinite, not a number) is written as null.
void appendNumber(QByteArray &out, double value);
void appendSpot(QByteArray &out, const StationSpot &spot);

// {"spots":[…],"count":n}
QByteArray spotListJson(const QList<StationSpot> &spots);
// The same list from spot objects already written by appendSpot.
QByteArray joinSpotList(const QList<QByteArray> &spotObjects);
QByteArray objectJson(const QJsonObject &object);

// Envelopes around a data object already written.
QByteArray replyJson(const QString &id, const QByteArray &data);
QByteArray errorReplyJson(const QString &id, const QString &error);
QByteArray eventJson(const QString &name, const QByteArray &data);

} // namespace ApiJson
