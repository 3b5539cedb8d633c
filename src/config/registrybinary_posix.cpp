/*
 * Stubs for platforms without a registry: binary values are reported unavailable, every read gives
 * none and every write reports failure.
 */
#include "config/registrybinary.h"

bool RegistryBinaryAvailable()
{
    return false;
}

std::optional<std::vector<uint8_t>> ReadRegistryBinary(const std::wstring&, const std::wstring&)
{
    return std::nullopt;
}

bool WriteRegistryBinary(const std::wstring&, const std::wstring&, const std::vector<uint8_t>&)
{
    return false;
}
