/*
 * Builds the port list in two passes over devRoot: USB serial nodes are taken as found, while a
 * ttyS node must also have a device entry under sysRoot.
 */
#include "radio/SerialPorts.h"

#include <QDir>
#include <QFileInfo>

QStringList discoverSerialPorts(const QString &devRoot, const QString &sysRoot)
{
    const QDir dev(devRoot);
    // Device nodes are "system" entries to QDir; plain files and folders are not ports.
    constexpr QDir::Filters kNodes = QDir::System;

    QStringList ports;
    const QStringList usb = dev.entryList(
        {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, kNodes, QDir::Unsorted);
    for (const QString &name : usb)
        ports.append(devRoot + QLatin1Char('/') + name);

    const QStringList uarts = dev.entryList({QStringLiteral("ttyS*")}, kNodes, QDir::Unsorted);
    for (const QString &name : uarts) {
        if (QFileInfo::exists(sysRoot + QStringLiteral("/class/tty/") + name
                              + QStringLiteral("/device")))
            ports.append(devRoot + QLatin1Char('/') + name);
    }

    // Both listings arrive unsorted, so one sort orders the merged list; it compares text, which
    // puts ttyUSB10 before ttyUSB2.
    ports.sort(Qt::CaseSensitive);
    return ports;
}
