// Windows: the ports that the serial drivers register in the hardware map, read from the registry.
#include "portlist.h"

#include <windows.h>

#include <vector>

QStringList presentSerialPorts(const PortRoots &)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return {};

    DWORD valueCount = 0;
    DWORD longestName = 0; // in characters, without the terminating zero
    DWORD longestData = 0; // in bytes
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, &longestName,
            &longestData, nullptr, nullptr)
        != ERROR_SUCCESS) {
        RegCloseKey(key);
        return {};
    }

    QStringList ports;
    // One character more than the longest, for the zero; data rounded up to whole characters plus one.
    std::vector<wchar_t> name(longestName + 1);
    std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 2);
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD dataBytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        const LONG result = RegEnumValueW(
            key, index, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &dataBytes);
        // A value added since the size query does not fit; it shows the next time the list is read.
        if (result != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // The stored text need not end with a zero: its length is the byte count, less any zeros.
        qsizetype length = static_cast<qsizetype>(dataBytes / sizeof(wchar_t));
        while (length > 0 && data[length - 1] == L'\0')
            --length;
        const QString port = QString::fromWCharArray(data.data(), length).trimmed();
        // Port names ignore letter case: two drivers that register the same port list it once.
        if (!port.isEmpty() && !ports.contains(port, Qt::CaseInsensitive))
            ports.append(port);
    }
    RegCloseKey(key);
    sortNaturally(ports);
    return ports;
}
