#pragma once

// What the opened radio lets the program set, probed by HamlibController after each open.
// All false (the default) means no radio is open: the controller emits that whenever a
// connection ends, which disables the radio strip.

#include <QMetaType>

struct RadioCaps
{
    bool canVolume = false;
    bool canRfPower = false;
    bool canMute = false;        // mute function, or the AF level as a fallback
    bool canFilter = false;      // a narrow or wide USB passband exists
    bool canSemiBreakIn = false;
    bool canFullBreakIn = false;
    bool canBreakIn = false;     // either break-in function
    bool canKeySpeed = false;
    bool canTune = false;        // antenna-tuner TUNE operation
};

Q_DECLARE_METATYPE(RadioCaps)
