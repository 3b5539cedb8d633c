/*
 * Exercises how a remote key's output assignments are stored. The first assignment goes in the key
 * table, with one byte per key. Each further one takes a two-byte entry in a shared pool: an id
 * byte (key * 32 + remote), then the assignment byte. The tests cover storing, shortening, reuse
 * of stale and free entries, and dropping items when the pool is full. They also check the per-key
 * limit, change detection against ModuleCopy, and how PurgeLinkedRemotePool frees pool entries of
 * remotes marked in the link table.
 */
#include "config/keyassignments.h"
#include "words/texts.h"

#include <QtTest>
#include <vector>

namespace
{
constexpr uint8_t Out1Pulse = MakeAssignment(0, 4);
constexpr uint8_t Out3On = MakeAssignment(2, 1);
constexpr uint8_t Out5Off = MakeAssignment(4, 2);

// Pool entry j starts 2 * j bytes into the pool, so entry 3 begins at AssignmentPool + 6.
int pool(int entry)
{
    return Mem::AssignmentPool + 2 * entry;
}

// The key table holds KeysPerRemote bytes per remote, indexed by remote then key.
int keyTable(int remote, int key)
{
    return Mem::KeyTable + remote * Mem::KeysPerRemote + key;
}

// Occupies `used` pool entries with assignments of remote 31, key 5.
void fillPool(ControllerMemory& m, int used)
{
    for (int j = 0; j < used; ++j) {
        // The id byte packs key * 32 + remote, here 5 * 32 + 31 = 191. Every filled entry
        // therefore belongs to a key the tests never store.
        m.cfg(pool(j)) = 5 * 32 + 31;
        m.cfg(pool(j) + 1) = Out5Off;
    }
}

// Gathers the assignment bytes in list order so whole lists can be compared with QCOMPARE.
std::vector<uint8_t> values(const AssignmentList& list)
{
    std::vector<uint8_t> v;
    for (const auto& item : list)
        v.push_back(item.assignment);
    return v;
}
} // namespace

class TestKeyAssignments : public QObject
{
    Q_OBJECT

private slots:
    void storeAndDeleteFirst()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        const std::vector<uint8_t> two { Out1Pulse, Out3On };
        // Two items are stored: the first in the key table, the second in pool entry 0, whose id
        // is 0 * 32 + 0 = 0.
        QCOMPARE(StoreKeyAssignments(m, 0, 0, two), 2);
        QCOMPARE(m.cfg(keyTable(0, 0)), Out1Pulse);
        QCOMPARE(m.cfg(pool(0)), uint8_t(0x00));
        QCOMPARE(m.cfg(pool(0) + 1), uint8_t(0x41));
        AssignmentList list;
        // The list is filled through the pointer as the text is built, so its values can be
        // checked against what was stored.
        QCOMPARE(KeyAssignmentsText(m, 0, 0, &list), QStringLiteral("OUT1,3 "));
        QCOMPARE(values(list), two);

        const std::vector<uint8_t> rest { Out3On };
        // Shortening to one item moves that item into the key table and clears the freed pool
        // entry's assignment byte.
        StoreKeyAssignments(m, 0, 0, rest);
        QCOMPARE(m.cfg(keyTable(0, 0)), uint8_t(0x41));
        QCOMPARE(m.cfg(pool(0) + 1), uint8_t(0));
        QCOMPARE(KeyAssignmentsText(m, 0, 0, &list), AssignmentText(m, Out3On));
    }

    void storeKeepsOtherKeysAndNormalisesFreeEntries()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        // Another key's entry, a stale entry of this key, a free entry with a stray id.
        m.cfg(pool(0)) = 1 * 32 + 2;
        m.cfg(pool(0) + 1) = Out5Off;
        // Id 0 * 32 + 2 belongs to remote 2, key 0: the key stored below, so this entry is stale
        // and may be reused.
        m.cfg(pool(1)) = 0 * 32 + 2;
        m.cfg(pool(1) + 1) = Out1Pulse;
        m.cfg(pool(2)) = 0x47;
        m.cfg(pool(2) + 1) = 0x20;
        const std::vector<uint8_t> list { Out3On, Out1Pulse, Out5Off };
        // All three items fit: one goes in the key table and two in pool entries 1 and 2, while
        // entry 0 belongs to another key.
        QCOMPARE(StoreKeyAssignments(m, 2, 0, list), 3);
        QCOMPARE(m.cfg(keyTable(2, 0)), Out3On);
        QCOMPARE(m.cfg(pool(0) + 1), Out5Off); // untouched
        QCOMPARE(m.cfg(pool(1)), uint8_t(2)); // first free entry taken, in list order
        QCOMPARE(m.cfg(pool(1) + 1), Out1Pulse);
        QCOMPARE(m.cfg(pool(2)), uint8_t(2));
        QCOMPARE(m.cfg(pool(2) + 1), Out5Off);
        // Every later entry must end with both bytes zero.
        for (int j = 3; j < Mem::PoolEntries; ++j)
            QCOMPARE(m.cfg(pool(j)) | m.cfg(pool(j) + 1), 0);

        // Out of range: nothing written.
        const MemoryImage before = m.ConfigImage;
        // Remote 32, key 6 and remote -1 fall outside the tables; each returns 0 and leaves the
        // image unchanged.
        QCOMPARE(StoreKeyAssignments(m, 32, 0, list), 0);
        QCOMPARE(StoreKeyAssignments(m, 0, 6, list), 0);
        QCOMPARE(StoreKeyAssignments(m, -1, 0, list), 0);
        QVERIFY(m.ConfigImage == before);
    }

    void fullPoolDropsWhatDoesNotFit()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        // With 99 entries taken, only one pool entry is free. Of three items, the first goes in
        // the key table, the second in that entry and the third is dropped, so 2 are returned.
        fillPool(m, 99);
        const std::vector<uint8_t> three { Out1Pulse, Out3On, Out5Off };
        QCOMPARE(StoreKeyAssignments(m, 0, 1, three), 2);
        AssignmentList list;
        KeyAssignmentsText(m, 0, 1, &list);
        QCOMPARE(values(list), std::vector<uint8_t>({ Out1Pulse, Out3On }));
    }

    void canAdd_data()
    {
        QTest::addColumn<int>("usedElsewhere");
        QTest::addColumn<int>("ownItems"); // already stored for remote 0, key 0
        QTest::addColumn<int>("remote");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("allowed");
        // Items is how many assignments the key already has. Adding to a key with none needs only
        // its key table byte, while adding to any other key needs a free pool entry and fewer than
        // 8 items.
        QTest::newRow("empty pool, empty list") << 0 << 0 << 0 << 0 << 0 << true;
        QTest::newRow("eight is the limit") << 0 << 8 << 0 << 0 << 8 << false;
        QTest::newRow("seven may take one more") << 0 << 7 << 0 << 0 << 7 << true;
        QTest::newRow("99 used: one more fits") << 99 << 1 << 0 << 0 << 1 << true;
        QTest::newRow("99 used and taken: no more") << 99 << 2 << 0 << 0 << 2 << false;
        // With the pool full, a key with one item would need a pool entry for the next, so it is
        // refused. The empty-key row below is allowed because the key table byte is enough.
        QTest::newRow("pool full: key with one item refused") << 100 << 0 << 1 << 0 << 1 << false;
        QTest::newRow("pool full: empty key allowed") << 100 << 0 << 1 << 0 << 0 << true;
        QTest::newRow("remote out of range") << 0 << 0 << 32 << 0 << 0 << false;
        QTest::newRow("key out of range") << 0 << 0 << 0 << 6 << 0 << false;
    }

    void canAdd()
    {
        QFETCH(int, usedElsewhere);
        QFETCH(int, ownItems);
        QFETCH(int, remote);
        QFETCH(int, key);
        QFETCH(int, items);
        QFETCH(bool, allowed);
        ControllerIdentity id;
        ControllerMemory m(id);
        fillPool(m, usedElsewhere);
        // The first own item lands in the key table and the rest in the pool, so ownItems 2 takes
        // the 100th pool entry after 99 used elsewhere.
        std::vector<uint8_t> own(size_t(ownItems), Out3On);
        StoreKeyAssignments(m, 0, 0, own);
        QCOMPARE(CanAddKeyAssignment(m, remote, key, items), allowed);
    }

    void changed_data()
    {
        QTest::addColumn<std::vector<uint8_t>>("written");
        QTest::addColumn<std::vector<uint8_t>>("edited");
        QTest::addColumn<bool>("changed");
        using V = std::vector<uint8_t>;
        QTest::newRow("same") << V { Out1Pulse, Out3On, Out5Off } << V { Out1Pulse, Out3On, Out5Off }
                              << false;
        QTest::newRow("first differs") << V { Out1Pulse } << V { Out3On } << true;
        // The same set in another order counts as a change, because the order of pool entries is
        // compared.
        QTest::newRow("pool order") << V { Out1Pulse, Out3On, Out5Off } << V { Out1Pulse, Out5Off, Out3On }
                                    << true;
        QTest::newRow("one more") << V { Out1Pulse } << V { Out1Pulse, Out3On } << true;
    }

    void changed()
    {
        QFETCH(std::vector<uint8_t>, written);
        QFETCH(std::vector<uint8_t>, edited);
        QFETCH(bool, changed);
        ControllerIdentity id;
        ControllerMemory m(id);
        StoreKeyAssignments(m, 4, 3, written);
        // ModuleCopy snapshots the written state, and KeyAssignmentsChanged compares the key's
        // assignments between that copy and ConfigImage.
        m.ModuleCopy = m.ConfigImage;
        StoreKeyAssignments(m, 4, 3, edited);
        QCOMPARE(KeyAssignmentsChanged(m, 4, 3), changed);
        // A neighbouring key that was never edited and an out-of-range remote both report no
        // change.
        QVERIFY(!KeyAssignmentsChanged(m, 4, 2));
        QVERIFY(!KeyAssignmentsChanged(m, 32, 3));
    }

    void purgeFreesOnlyLinkedRemotes()
    {
        ControllerIdentity id;
        ControllerMemory m(id);
        const std::vector<uint8_t> list { Out1Pulse, Out3On };
        for (int remote : { 0, 2, 4 })
            for (int key = 0; key < Mem::KeysPerRemote; ++key)
                StoreKeyAssignments(m, remote, key, list);
        // Nonzero link bytes mark remotes 2 and 4; remote 0 stays unmarked.
        m.cfg(Mem::RemoteLinkTable + 2) = 5;
        m.cfg(Mem::RemoteLinkTable + 4) = 1;
        // The purge clears the pool entries of marked remotes but keeps their key table byte, so
        // each keeps only its first assignment.
        PurgeLinkedRemotePool(m);
        for (int key = 0; key < Mem::KeysPerRemote; ++key) {
            QCOMPARE(KeyAssignmentsText(m, 0, key), QStringLiteral("OUT1,3 "));
            QCOMPARE(m.cfg(keyTable(2, key)), Out1Pulse);
            QCOMPARE(KeyAssignmentsText(m, 2, key), AssignmentText(m, Out1Pulse));
            QCOMPARE(m.cfg(keyTable(4, key)), Out1Pulse);
        }
        int used = 0;
        for (int j = 0; j < Mem::PoolEntries; ++j)
            used += m.cfg(pool(j) + 1) != 0;
        // Only remote 0's second assignments survive, one per key.
        QCOMPARE(used, Mem::KeysPerRemote);
    }
};

QTEST_MAIN(TestKeyAssignments)
#include "tst_keyassignments.moc"
