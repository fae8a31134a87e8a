// Reads the "DX de" lines of a DX cluster: cleans a received line, turns it into a
// DX spot with its DXCC entity, and guesses the mode from the comment. Stateless
// apart from patterns compiled once; a line that is no usable spot gives a default
// record (frequency 0), never an error.
#pragma once

#include "model/StationSpot.h"

#include <QDateTime>
#include <QString>

// Real spot lines are about 80 characters; longer ones are not matched at all,
// which also keeps the pattern from backtracking through long runs of blanks.
constexpr int kMaxSpotLineChars = 256;
// Frequencies above 10 GHz are garbage, not spots.
constexpr double kMaxSpotFreqKhz = 10e6;

// Removes colour and erase sequences and every control character but tab (some
// clusters end spot lines with BEL), then trims.
QString cleanClusterLine(const QString &line);

// The spot of one cleaned "DX de" line. Its HHMM time is taken on the UTC date of
// nowUtc, or on the day before when that lies more than 12 hours ahead of nowUtc.
StationSpot parseDxSpotLine(const QString &line, const QDateTime &nowUtc);

// The first mode keyword, in table order, that stands as a whole word in the
// comment (any case), upper-cased; empty when none does.
QString modeFromComment(const QString &comment);
