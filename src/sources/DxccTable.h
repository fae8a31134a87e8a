// The DXCC entity of a callsign: a fixed prefix table compiled into the program,
// built once on first use and only read afterwards, so both look-ups may be called
// from any thread. A callsign whose prefix is unknown gives an empty name.
#pragma once

#include <QHash>
#include <QString>

// The part of a callsign that carries its prefix, upper-cased: portable and
// maritime designators are dropped, and of a prefix/home-call pair the shorter
// part is taken (the first when both are as long).
QString baseCallsign(const QString &callsign);

// Entity name of the longest known prefix (up to four characters) of the base
// callsign, or an empty text.
QString dxccEntityName(const QString &callsign);

// The whole table, prefix -> entity name; dxccEntityName keeps one copy of it.
QHash<QString, QString> buildDxccPrefixTable();
