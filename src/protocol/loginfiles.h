#pragma once
// Wires the login's data-file offer to the data-file index, and the built-in
// service password to its setting.
#include "protocol/connection.h"

class ControllerMemory;
class DataFiles;
class EngineHost;
class NamesStore;
class Settings;
struct ControllerIdentity;

// Finds files in the index; loads one from the data folder into the identity,
// the names and both images, shows the read error on failure and makes the
// loaded file the current one on success.
LoginFiles DataFileLogin(DataFiles& files, const Settings& settings, NamesStore& names,
    ControllerIdentity& identity, ControllerMemory& memory, EngineHost& host);

// The initial login password: value "pwd" of the settings key, four hex
// digits, 72E4 (07 02 0E 04) when missing or malformed.
ShortBytes ReadInitialPassword(const Settings& settings);
