#pragma once
// The key assignments of the remotes: the first assignment of each key sits in
// KeyTable, the others in a pool of 100 two-byte entries shared by all keys of
// all remotes (key id = key x 32 + remote, then the assignment; action bits 0 =
// free). Remote 0..31 and key 0..5; anything else does nothing or answers false.
#include "config/controllermemory.h"

#include <cstdint>
#include <span>
#include <vector>

// Writes a key's whole list: the first value into KeyTable, each further one
// into the first free pool entry. The key's old entries and stray free entries
// are written as 00 00 first. Values that find no free entry are dropped;
// the answer is how many of the values were stored.
int StoreKeyAssignments(ControllerMemory& memory, int remote, int key, std::span<const uint8_t> values);
// Whether a list of `items` assignments may take one more: at most 8, and a
// pool entry must stay free for it.
bool CanAddKeyAssignment(const ControllerMemory& memory, int remote, int key, int items);
// Whether the key's list differs between ConfigImage and ModuleCopy; the pool
// order counts.
bool KeyAssignmentsChanged(const ControllerMemory& memory, int remote, int key);
// Frees the pool entries of every remote that borrows another's keys; their
// KeyTable bytes stay.
void PurgeLinkedRemotePool(ControllerMemory& memory);
// The same for one remote only, and only when it borrows: another remote's
// lists are never touched, whatever its link.
void PurgeLinkedRemotePool(ControllerMemory& memory, int remote);

// A remote another may borrow from: present and with its own configuration.
bool IsLinkSource(const ControllerMemory& memory, int remote);
// The present remotes (0..31) whose link names this remote: while there is
// one, the remote can be neither deleted nor linked itself.
std::vector<int> RemoteBorrowers(const ControllerMemory& memory, int remote);

// Whether a remote may take a link byte: 0 (its own configuration) always;
// n = 1..32 only to another remote that is a link source, and only while
// nothing borrows from this one.
enum class LinkRefusal { None, OutOfRange, Itself, EmptySource, SourceBorrows, Lends };
LinkRefusal CheckRemoteLink(const ControllerMemory& memory, int remote, int link);

constexpr int MaxKeyAssignments = 8;
