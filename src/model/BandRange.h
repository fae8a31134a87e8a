// The shared table of amateur bands (name and inclusive edges in kHz), read by
// the band filter, the band buttons, the settings and the exports.
// Immutable after first use and safe to read from any thread.
#pragma once

#include <QList>
#include <QString>

struct BandRange {
    QString name;
    double lowKhz = 0.0;
    double highKhz = 0.0;

    bool contains(double khz) const { return lowKhz <= khz && khz <= highKhz; }
};

// The 13 bands from "160m" to "70cm", in ascending order; the rows do not overlap.
const QList<BandRange> &bandTable();

// Index in bandTable() of the first band that contains the frequency, or -1.
int bandIndexForFrequency(double khz);

// Name of the first band that contains the frequency, or an empty text.
QString bandForFrequency(double khz);
