// The reading rules of the data folder's JSON files: only a JSON number counts as a number,
// only a JSON boolean as a boolean, only a JSON string as a string; anything else, or a
// missing key, gives the caller's default. Pure functions, any thread.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace JsonRules {

// A JSON number that is a whole number within the 32-bit range gives that number; a fraction
// or an out-of-range number counts as 0. Either way the result is clamped into
// [minimum, maximum]. Another type or a missing key gives defaultValue, unclamped.
int jsonInt(const QJsonObject &object, const char *key, int defaultValue, int minimum,
            int maximum);

// A JSON number that is a whole number within the 32-bit range gives that number; anything
// else gives defaultValue. No range is applied.
int wholeNumber(const QJsonValue &value, int defaultValue);

bool jsonBool(const QJsonObject &object, const char *key, bool defaultValue);

// The text exactly as stored: nothing trimmed, an empty string stays empty.
QString jsonString(const QJsonValue &value, const QString &defaultValue);
QString jsonString(const QJsonObject &object, const char *key, const QString &defaultValue);

} // namespace JsonRules
