/*
 * Reads and writes REG_BINARY values under HKEY_CURRENT_USER through the Win32 registry API. A
 * read opens the key for querying, asks first for the value's type and size, then fetches the
 * bytes. A write creates the key when it is missing and stores the bytes unchanged. Each opened
 * handle is closed before returning.
 */
#include "config/registrybinary.h"

#include <windows.h>

bool RegistryBinaryAvailable()
{
    return true;
}

std::optional<std::vector<uint8_t>> ReadRegistryBinary(const std::wstring& key, const std::wstring& valueName)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    std::optional<std::vector<uint8_t>> result;
    // With a null buffer the first query reports only the type and the size in bytes; a value of
    // any other type gives none.
    if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && type == REG_BINARY) {
        std::vector<uint8_t> bytes(size);
        if (RegQueryValueExW(handle, valueName.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS
            && type == REG_BINARY) {
            // The second query writes back the count it actually stored, which can be smaller than
            // the size first reported.
            bytes.resize(size);
            result = std::move(bytes);
        }
    }
    RegCloseKey(handle);
    return result;
}

bool WriteRegistryBinary(
    const std::wstring& key, const std::wstring& valueName, const std::vector<uint8_t>& bytes)
{
    HKEY handle = nullptr;
    // Creates the key when it does not exist yet, so the first write under a new key still
    // succeeds.
    if (RegCreateKeyExW(
            HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool ok
        = RegSetValueExW(handle, valueName.c_str(), 0, REG_BINARY, bytes.data(), DWORD(bytes.size()))
        == ERROR_SUCCESS;
    RegCloseKey(handle);
    return ok;
}
