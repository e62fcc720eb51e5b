#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Where the system shows its devices. Tests point these at a folder of their own.
struct PortRoots
{
    QString dev = QStringLiteral("/dev");
    QString sys = QStringLiteral("/sys");
};

// The serial ports present on this machine, as texts for the port field, read afresh on every call
// (adapters come and go) and never by opening a device.
//
// Linux: first each device named in <dev>/serial/by-id (a name that stays the same across reboots
// and says what the adapter is), then the USB adapters (ttyUSB, ttyACM), then the ttyS ports that
// have a UART behind them (the kernel reports a UART type other than "unknown"). An adapter keeps its
// plain name beside its by-id name: it is the name older settings hold, and two adapters without
// serial numbers share one by-id name, so the plain name is the only way to tell them apart.
// A link that points nowhere, or an entry whose facts cannot be read, is left out.
// Windows: the ports that the system lists under HARDWARE\DEVICEMAP\SERIALCOMM; `roots` is unused.
// Each group is in natural order: ttyUSB2 before ttyUSB10.
QStringList presentSerialPorts(const PortRoots &roots = {});

// Compares runs of digits by their value and everything else character by character.
bool naturalLess(QStringView a, QStringView b);

// Sorts in natural order.
void sortNaturally(QStringList &names);
