#pragma once
// Raw binary values under the per-user settings key. On Windows they are
// REG_BINARY values of HKEY_CURRENT_USER\<key>, byte for byte (a window
// placement stays the 16-byte record other tools read); elsewhere there is
// no registry and the settings file keeps them instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether this platform keeps binary values in the registry.
bool RegistryBinaryAvailable();
// None when the value is missing or not binary.
std::optional<std::vector<uint8_t>> ReadRegistryBinary(
    const std::wstring& key, const std::wstring& valueName);
bool WriteRegistryBinary(
    const std::wstring& key, const std::wstring& valueName, const std::vector<uint8_t>& bytes);
