// One text for a JSON object, to compare the API's messages with what a test expects: Qt writes
// an object's members sorted by name, so equal objects give equal texts.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QString canonical(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
