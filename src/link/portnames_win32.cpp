/*
 * Reads the COM port names that Windows registers under the serialcomm device map key, one string
 * value per port, and passes them to ComPortList. When the key cannot be opened, only COM1 to COM4
 * are offered.
 */
#include "link/portnames.h"

#include <windows.h>

QStringList PortNames()
{
    QStringList registered;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"hardware\\devicemap\\serialcomm", 0, KEY_READ, &key)
        == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t valueName[256];
            DWORD nameLength = 256;
            wchar_t data[256];
            DWORD dataBytes = sizeof data;
            DWORD type = 0;
            const LONG r = RegEnumValueW(
                key, i, valueName, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataBytes);
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            // A value that fails to read, or whose data is not a plain string, is skipped, and
            // enumeration goes on with the next index.
            if (r != ERROR_SUCCESS || type != REG_SZ)
                continue;
            // The data need not be terminated.
            const int units = int(dataBytes / sizeof(wchar_t));
            QString name = QString::fromWCharArray(data, units);
            // Anything from the first NUL on is cut off, so a terminated and an unterminated value
            // give the same name.
            const int nul = name.indexOf(QChar(0));
            if (nul >= 0)
                name.truncate(nul);
            registered << name;
        }
        RegCloseKey(key);
    }
    return ComPortList(registered);
}
