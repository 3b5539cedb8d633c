/*
 * Keeps each key's assignment list in the configuration image: the first byte in the key's
 * KeyTable cell, the rest as (key id, assignment) pairs found by scanning all pool entries for the
 * id. The link checks read RemoteLinkTable, where byte n = 1..32 means borrowing remote n-1's
 * lists, and a serial of 0 marks an empty slot.
 */
#include "config/keyassignments.h"

#include <vector>

namespace
{
bool validKey(int remote, int key)
{
    return remote >= 0 && remote < Mem::RemoteCount && key >= 0 && key < Mem::KeysPerRemote;
}

int keyTableAddress(int remote, int key)
{
    return Mem::KeyTable + remote * Mem::KeysPerRemote + key;
}

int poolAddress(int entry)
{
    return Mem::AssignmentPool + 2 * entry;
}

// Remote 3, key 2 gives 2 x 32 + 3 = 67. The largest id, 191, still fits a byte, and purgePool
// reads the remote back with & 0x1F.
uint8_t keyId(int remote, int key)
{
    return uint8_t(key * 32 + remote);
}

// An entry that has output bits but action 0 also counts as free.
bool isFree(const MemoryImage& image, int entry)
{
    return AssignmentAction(image[size_t(poolAddress(entry) + 1)]) == 0;
}

// Values come in entry order. KeyAssignmentsChanged compares these lists whole, so the same values
// in another order count as a change.
std::vector<uint8_t> poolValues(const MemoryImage& image, uint8_t id)
{
    std::vector<uint8_t> values;
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const size_t a = size_t(poolAddress(j));
        if (image[a] == id && AssignmentAction(image[a + 1]) != 0)
            values.push_back(image[a + 1]);
    }
    return values;
}
} // namespace

int StoreKeyAssignments(ControllerMemory& memory, int remote, int key, std::span<const uint8_t> values)
{
    if (!validKey(remote, key))
        return 0;
    const uint8_t id = keyId(remote, key);
    memory.cfg(keyTableAddress(remote, key)) = 0;
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const int a = poolAddress(j);
        // Free entries are zeroed too, which clears any leftover output bits in them.
        if (memory.cfg(a) == id || isFree(memory.ConfigImage, j)) {
            memory.cfg(a) = 0;
            memory.cfg(a + 1) = 0;
        }
    }
    if (values.empty())
        return 0;
    memory.cfg(keyTableAddress(remote, key)) = values[0];
    int stored = 1;
    int j = 0;
    // j is not advanced after storing: an entry written with a nonzero action is no longer free,
    // so the next scan moves past it.
    for (size_t f = 1; f < values.size(); ++f) {
        while (j < Mem::PoolEntries && !isFree(memory.ConfigImage, j))
            ++j;
        // The pool is full and the remaining values are dropped: four values with two free entries
        // store 3.
        if (j == Mem::PoolEntries)
            break;
        memory.cfg(poolAddress(j)) = id;
        memory.cfg(poolAddress(j) + 1) = values[f];
        ++stored;
    }
    return stored;
}

bool CanAddKeyAssignment(const ControllerMemory& memory, int remote, int key, int items)
{
    if (!validKey(remote, key) || items >= MaxKeyAssignments)
        return false;
    if (items <= 0)
        return true;
    const uint8_t id = keyId(remote, key);
    int usable = 0;
    for (int j = 0; j < Mem::PoolEntries; ++j)
        if (memory.ConfigImage[size_t(poolAddress(j))] == id || isFree(memory.ConfigImage, j))
            ++usable;
    // The list already holds items - 1 pool entries and needs one more. Example: items 3, with 2
    // own entries and none free, gives usable 2 and is refused; one free entry allows it.
    return items - 1 < usable;
}

bool KeyAssignmentsChanged(const ControllerMemory& memory, int remote, int key)
{
    if (!validKey(remote, key))
        return false;
    const size_t k = size_t(keyTableAddress(remote, key));
    if (memory.ConfigImage[k] != memory.ModuleCopy[k])
        return true;
    const uint8_t id = keyId(remote, key);
    return poolValues(memory.ConfigImage, id) != poolValues(memory.ModuleCopy, id);
}

namespace
{
// Frees the entries whose remote borrows, of one remote or (-1) of all.
void purgePool(ControllerMemory& memory, int only)
{
    for (int j = 0; j < Mem::PoolEntries; ++j) {
        const int a = poolAddress(j);
        const int remote = memory.cfg(a) & 0x1F;
        // The entry is cleared whatever its action, whenever the owning remote's link byte is
        // nonzero.
        if ((only < 0 || remote == only) && memory.cfg(Mem::RemoteLinkTable + remote) != 0) {
            memory.cfg(a) = 0;
            memory.cfg(a + 1) = 0;
        }
    }
}

uint32_t remoteSerial(const ControllerMemory& memory, int remote)
{
    return ReadSerial(memory.ConfigImage, Mem::RemoteSerials + 4 * remote);
}
} // namespace

void PurgeLinkedRemotePool(ControllerMemory& memory)
{
    purgePool(memory, -1);
}

void PurgeLinkedRemotePool(ControllerMemory& memory, int remote)
{
    if (remote >= 0 && remote < Mem::RemoteCount)
        purgePool(memory, remote);
}

bool IsLinkSource(const ControllerMemory& memory, int remote)
{
    return remote >= 0 && remote < Mem::RemoteCount && remoteSerial(memory, remote) != 0
        && memory.cfg(Mem::RemoteLinkTable + remote) == 0;
}

std::vector<int> RemoteBorrowers(const ControllerMemory& memory, int remote)
{
    std::vector<int> borrowers;
    for (int i = 0; i < Mem::RemoteCount; ++i)
        if (i != remote && memory.cfg(Mem::RemoteLinkTable + i) == remote + 1 && remoteSerial(memory, i) != 0)
            borrowers.push_back(i);
    return borrowers;
}

LinkRefusal CheckRemoteLink(const ControllerMemory& memory, int remote, int link)
{
    if (remote < 0 || remote >= Mem::RemoteCount || link < 0 || link > Mem::RemoteCount)
        return LinkRefusal::OutOfRange;
    if (link == 0)
        return LinkRefusal::None;
    // This is checked before Itself, so a lending remote is refused as Lends even when link names
    // itself.
    if (!RemoteBorrowers(memory, remote).empty())
        return LinkRefusal::Lends;
    if (link - 1 == remote)
        return LinkRefusal::Itself;
    if (remoteSerial(memory, link - 1) == 0)
        return LinkRefusal::EmptySource;
    // A source that itself borrows is refused, so this check never allows a chain of links.
    if (!IsLinkSource(memory, link - 1))
        return LinkRefusal::SourceBorrows;
    return LinkRefusal::None;
}
