// The mark an operator gave a spot and when, remembered per spot key so that it survives
// the next merge of fresh spots. A plain value record.
#pragma once

#include <QDateTime>

struct ContactStatus {
    int status = 0;       // SpotStatus value
    QDateTime timestamp;  // UTC
};
