// The literal pairwise grouping rule, kept as the oracle that the bucketed
// StationModel::assignGroups is checked and benchmarked against.
#pragma once

#include "model/StationSpot.h"

#include <QList>

inline void pairwiseAssignGroups(QList<StationSpot> &spots)
{
    for (StationSpot &s : spots)
        s.groupId = 0;
    int nextId = 1;
    const int n = int(spots.size());
    for (int i = 0; i < n; ++i) {
        for (int k = i + 1; k < n; ++k) {
            if (!spots.at(i).isSameActivation(spots.at(k)))
                continue;
            const int g = spots.at(i).groupId;
            const int h = spots.at(k).groupId;
            if (g == 0 && h == 0) {
                spots[i].groupId = nextId;
                spots[k].groupId = nextId;
                ++nextId;
            } else if (g == 0) {
                spots[i].groupId = h;
            } else if (h == 0) {
                spots[k].groupId = g;
            } else if (g != h) {
                for (StationSpot &s : spots) {
                    if (s.groupId == h)
                        s.groupId = g;
                }
            }
        }
    }
}

// Whether two group assignments of the same list describe the same partition:
// the same spots are ungrouped, and two spots share an id in one exactly when
// they share an id in the other.
inline bool sameGrouping(const QList<StationSpot> &a, const QList<StationSpot> &b)
{
    if (a.size() != b.size())
        return false;
    const int n = int(a.size());
    for (int i = 0; i < n; ++i) {
        if ((a.at(i).groupId == 0) != (b.at(i).groupId == 0))
            return false;
        if (a.at(i).groupId == 0)
            continue;
        for (int j = i + 1; j < n; ++j) {
            const bool togetherA = a.at(i).groupId == a.at(j).groupId;
            const bool togetherB = b.at(i).groupId == b.at(j).groupId;
            if (togetherA != togetherB)
                return false;
        }
    }
    return true;
}
