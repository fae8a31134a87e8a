/*
 * Finds the amateur band of a frequency in kHz by scanning one static table from the lowest row
 * up; the name lookup goes through the index lookup, so the two agree.
 */
#include "BandRange.h"

const QList<BandRange> &bandTable()
{
    static const QList<BandRange> table = {
        {QStringLiteral("160m"), 1800.0, 2000.0},
        {QStringLiteral("80m"), 3500.0, 4000.0},
        {QStringLiteral("60m"), 5250.0, 5450.0},
        {QStringLiteral("40m"), 7000.0, 7300.0},
        {QStringLiteral("30m"), 10100.0, 10150.0},
        {QStringLiteral("20m"), 14000.0, 14350.0},
        {QStringLiteral("17m"), 18068.0, 18168.0},
        {QStringLiteral("15m"), 21000.0, 21450.0},
        {QStringLiteral("12m"), 24890.0, 24990.0},
        {QStringLiteral("10m"), 28000.0, 29700.0},
        {QStringLiteral("6m"), 50000.0, 54000.0},
        {QStringLiteral("2m"), 144000.0, 148000.0},
        {QStringLiteral("70cm"), 420000.0, 450000.0},
    };
    return table;
}

int bandIndexForFrequency(double khz)
{
    const QList<BandRange> &table = bandTable();
    // Both edges belong to a band: 7300.0 gives index 3 (40m), while 7300.1 lies between two rows
    // and gives -1.
    for (int i = 0; i < table.size(); ++i) {
        if (table.at(i).contains(khz))
            return i;
    }
    return -1;
}

QString bandForFrequency(double khz)
{
    const int i = bandIndexForFrequency(khz);
    return i < 0 ? QString() : bandTable().at(i).name;
}
