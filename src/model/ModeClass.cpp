/*
 * Puts a mode text into a filter class regardless of letter case: "usb" gives SSB, while "FT8", an
 * empty text or "CW" with a blank gives Other.
 */
#include "ModeClass.h"

namespace ModeClass {

Value classify(const QString &mode)
{
    const QString m = mode.toUpper();
    if (m == QLatin1String("SSB") || m == QLatin1String("USB") || m == QLatin1String("LSB"))
        return SSB;
    if (m == QLatin1String("CW") || m == QLatin1String("CWR") || m == QLatin1String("CW-R"))
        return CW;
    if (m == QLatin1String("AM"))
        return AM;
    if (m == QLatin1String("FM") || m == QLatin1String("NFM") || m == QLatin1String("WFM"))
        return FM;
    return Other;
}

} // namespace ModeClass
