// The texts the terminal front end paints, built without curses so that they can be checked
// on their own: the spot row, the column header, the title and status-bar parts, ages, bands.
// Everything that came from outside passes terminalSafe before it reaches the screen, so no
// control character (and with it no escape sequence) is ever written to the terminal.
#pragma once

#include <array>

#include "desktop/records/DesktopSettings.h"
#include "model/StationSpot.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace TuiText {

// The text without control characters; tabs and line breaks become blanks.
QString terminalSafe(const QString &text);

// At most the first maxChars UTF-16 units of the text, shortened further to the last whole
// character (a surrogate pair or a base letter with its combining marks is never split).
QString cutToChars(const QString &text, int maxChars);

// The text when it has at most maxChars characters; otherwise cut to whole characters ending
// in "…", maxChars in all. Empty when maxChars is 0 or less.
QString cutWithEllipsis(const QString &text, int maxChars);

// The terminal's nine bands from 160m to 6m; "??" outside them.
QString bandName(double khz);

// Seconds from spotTime to now; 0 for an invalid time.
qint64 ageSecs(const QDateTime &spotTime, const QDateTime &nowUtc);
// "59m", "1h5m"; a time in the future counts as 0m.
QString rowAgeText(const QDateTime &spotTime, const QDateTime &nowUtc);
// "59m ago", "1h5m ago".
QString panelAgeText(const QDateTime &spotTime, const QDateTime &nowUtc);

// The column header line of the list.
QByteArray columnHeaderLine();
// One list row, in UTF-8, with field widths counted in bytes of the UTF-8 text.
QByteArray spotRowLine(const StationSpot &spot, bool selected, const QDateTime &nowUtc);

// The seven source switches of the settings file.
using SourceSwitches = DesktopSettings::Sources;

// The switch of a source value 0 to 6; true for any other value.
bool isSourceOn(const SourceSwitches &switches, int source);

// " SOTA:ON POTA:ON … DX:--", then "  [fetching…]" while a fetch is outstanding.
QString titleRightText(const SourceSwitches &switches, bool fetching);

// "<n> spots  S:… P:… W:… WB:… B:… DX:… G:…" over the visible spots.
QString statusCentreText(const QList<StationSpot> &visible);
// The same from the number of spots shown and their count per source (SOTA … GMA).
QString statusCentreText(qsizetype shown, const std::array<int, 7> &perSource);

// A text of the status line and the column it starts in.
struct StatusLinePart {
    int column = 0;
    QString text;
};

// Where the status line's left, centre and right texts go on a line of that many columns,
// in that order, leaving out a part that has no room. The right part ends one column before
// the edge and the centre is centred; the left starts in column 1 and is cut to a third of
// the width. Parts never touch: the centre moves away from the right part, and towards it
// as far as that allows when the left needs the room; then a left text that still reaches
// the centre (or a centre that reaches the right part) is cut, ending in "…", one blank
// before the next part.
QList<StatusLinePart> statusLineParts(int columns, const QString &left, const QString &centre,
                                      const QString &right);

} // namespace TuiText
