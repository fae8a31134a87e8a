#include "radio/HamlibSetup.h"

#include <hamlib/rig.h>

#include <clocale>
#include <mutex>

void setUpHamlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::setlocale(LC_NUMERIC, "C");
        // Loading the backends at a higher level prints their registration to stderr.
        rig_set_debug(RIG_DEBUG_NONE);
        rig_load_all_backends();
    });
}
