/*
 * Reads typed values out of JSON and falls back to the caller's default on a wrong type. The
 * object forms look up the key first; a missing key gives an undefined value, which fails the type
 * test like any other wrong type.
 */
#include "desktop/records/JsonRules.h"

#include <algorithm>

namespace JsonRules {

int wholeNumber(const QJsonValue &value, int defaultValue)
{
    // QJsonValue::toInt gives its fallback for a fraction or a number outside int's range.
    return value.isDouble() ? value.toInt(defaultValue) : defaultValue;
}

int jsonInt(const QJsonObject &object, const char *key, int defaultValue, int minimum,
            int maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return defaultValue;
    // With a range of 60 to 3600, both 90.5 and a number too large for int become 0 and then 60.
    return std::clamp(wholeNumber(value, 0), minimum, maximum);
}

bool jsonBool(const QJsonObject &object, const char *key, bool defaultValue)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : defaultValue;
}

QString jsonString(const QJsonValue &value, const QString &defaultValue)
{
    return value.isString() ? value.toString() : defaultValue;
}

QString jsonString(const QJsonObject &object, const char *key, const QString &defaultValue)
{
    return jsonString(object.value(QLatin1String(key)), defaultValue);
}

} // namespace JsonRules
