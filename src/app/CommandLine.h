// Reading of the program's command line: the only option is "--text", which selects the
// terminal front end. Header-only so that the entry point stays a single file and tests can
// call it directly.
#pragma once

#include <cstring>

// True when any argument after the program name is exactly "--text" (byte for byte); an
// argument that only starts with it, carries a value or differs in letter case does not count.
inline bool isTextFrontEndRequested(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--text") == 0)
            return true;
    }
    return false;
}
