// The five mode classes of the mode filter and the rule that puts a spot's mode
// text into one of them. Pure functions, any thread, no failure modes: a text
// that matches no class is Other.
#pragma once

#include <QString>

namespace ModeClass {
enum Value : int {
    SSB = 0,
    CW = 1,
    AM = 2,
    FM = 3,
    Other = 4,
};

constexpr int kCount = 5;

// Upper-cases the mode and compares it whole with the members of each class.
Value classify(const QString &mode);
} // namespace ModeClass
