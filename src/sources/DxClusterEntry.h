// One configured DX cluster and the built-in default one. A plain value shared by the
// settings file, the desktop's cluster list and its setup dialog; no Qt Network needed.
#pragma once

#include <QList>
#include <QString>

// The public cluster that the desktop's default entry and the terminal front end use.
inline constexpr char kDefaultDxClusterHost[] = "dxc.ve7cc.net";
inline constexpr quint16 kDefaultDxClusterPort = 23;

struct DxClusterEntry {
    QString host; // stored trimmed; never empty in a stored list
    quint16 port = kDefaultDxClusterPort;

    static DxClusterEntry defaultEntry()
    {
        return {QString::fromLatin1(kDefaultDxClusterHost), kDefaultDxClusterPort};
    }

    friend bool operator==(const DxClusterEntry &a, const DxClusterEntry &b)
    {
        return a.host == b.host && a.port == b.port;
    }
    friend bool operator!=(const DxClusterEntry &a, const DxClusterEntry &b) { return !(a == b); }
};
