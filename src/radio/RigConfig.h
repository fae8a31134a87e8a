#pragma once

// The settings needed to open a radio through hamlib: built by the settings loader and the
// Radio Setup dialog, handed to HamlibController::connectRig across threads. A plain value;
// a radio counts as configured exactly when `port` is not empty.

#include <QMetaType>
#include <QString>

// Serial parity of the rig port; any other stored number opens the port without parity.
enum class SerialParity : int { None = 0, Odd = 1, Even = 2 };

// Serial flow control of the rig port; any other stored number means none.
enum class SerialHandshake : int { None = 0, XonXoff = 1, Hardware = 2 };

// How a serial control line (DTR, RTS) is held; any other stored number leaves it unset.
enum class LineState : int { Unset = 0, On = 1, Off = 2 };

// How the transmitter is keyed; any number other than Cat, Dtr or Rts keys nothing.
enum class PttType : int { Vox = 0, Cat = 1, Dtr = 2, Rts = 3 };

struct RigConfig
{
    int rigModel = 1;   // hamlib model number; 1 is the dummy rig
    QString port;       // device path or host:port of a rig-control daemon
    int baudRate = 9600;
    int dataBits = 8;
    int stopBits = 1;
    int parity = static_cast<int>(SerialParity::None);
    int handshake = static_cast<int>(SerialHandshake::None);
    int dtrState = static_cast<int>(LineState::Unset);
    int rtsState = static_cast<int>(LineState::Unset);
    int pttType = static_cast<int>(PttType::Vox);
};

Q_DECLARE_METATYPE(RigConfig)
