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

// Finds files in the index; reads one from the data folder and, only when it
// passes, makes it what is loaded and the current file; shows why it was
// refused otherwise.
LoginFiles DataFileLogin(DataFiles& files, const Settings& settings, NamesStore& names,
    ControllerIdentity& identity, ControllerMemory& memory, EngineHost& host);

// The initial login password: value "pwd" of the settings key, four hex
// digits, 72E4 (07 02 0E 04) when missing or malformed.
ShortBytes ReadInitialPassword(const Settings& settings);
