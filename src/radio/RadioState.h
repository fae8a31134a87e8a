#pragma once

// A snapshot of the radio's levels and switches, read by HamlibController once after a
// connection and applied to the radio strip. A field the radio cannot report keeps its
// default, so the defaults are what a silent radio shows.

#include <QMetaType>

// The frequencies the program hands a radio, in Hz: below 1 Hz a tuning request is no
// frequency, and 100 GHz lies above anything a radio tunes. Both radio paths and the local API
// refuse what lies outside.
constexpr double kMinRadioFrequencyHz = 1.0;
constexpr double kMaxRadioFrequencyHz = 100e9;

// Receive passband class: the narrow, normal and wide passband of the current mode.
enum class FilterWidth : int { Narrow = 0, Normal = 1, Wide = 2 };

// CW break-in mode.
enum class BreakInMode : int { Off = 0, Semi = 1, Full = 2 };

struct RadioState
{
    int volume = 75;     // AF level, percent 0..100
    int rfPower = 100;   // RF power level, percent 0..100
    int filter = static_cast<int>(FilterWidth::Normal);
    int keySpeed = 20;   // keyer speed, words per minute 5..60
    int breakIn = static_cast<int>(BreakInMode::Off);
    bool muted = false;
};

Q_DECLARE_METATYPE(RadioState)
