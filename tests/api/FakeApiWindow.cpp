/*
 * Each of these hooks logs its call as text first, then raises the matching change event if a
 * server is set; config and filter stay as the test left them.
 */
#include "FakeApiWindow.h"

#include "api/WsServer.h"

#include <QJsonDocument>

namespace {

// QJsonObject keeps its keys sorted, so the logged text does not depend on insertion order.
QString compact(const QJsonObject &data)
{
    return QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
}

} // namespace

void FakeApiWindow::applyConfigJson(const QJsonObject &data)
{
    calls << QStringLiteral("applyConfigJson(%1)").arg(compact(data));
    if (server)
        server->notifyConfigChanged();
}

void FakeApiWindow::applyFilterJson(const QJsonObject &data)
{
    calls << QStringLiteral("applyFilterJson(%1)").arg(compact(data));
    if (server)
        server->notifyFilterChanged();
}

void FakeApiWindow::setSpotStatus(const QString &key, int status)
{
    calls << QStringLiteral("setSpotStatus(%1,%2)").arg(key).arg(status);
    if (server)
        server->notifySpotStatusChanged(key, status);
}
