// Finds the serial ports a radio may be on, for the Radio Setup dialog's port list. A plain
// function on the calling thread that only lists folders; the roots are parameters so that it
// can be run on a made-up tree.
#pragma once

#include <QString>
#include <QStringList>

// The device nodes devRoot/ttyUSB* and devRoot/ttyACM*, and devRoot/ttyS* where
// sysRoot/class/tty/<name>/device exists (the kernel makes a ttyS node for every possible
// UART; only those with hardware behind them have a device), as devRoot + "/" + name, sorted.
QStringList discoverSerialPorts(const QString &devRoot = QStringLiteral("/dev"),
                                const QString &sysRoot = QStringLiteral("/sys"));
