#include "demoinstallation.h"

#include <algorithm>

void StorePassword(MemoryImage& image, const std::array<uint8_t, 4>& digits)
{
    std::copy(digits.begin(), digits.end(), image.begin() + Mem::ServicePassword);
}

void FillFactoryDefaults(MemoryImage& image)
{
    std::fill(image.begin() + Mem::ConfigAreaStart, image.begin() + Mem::ConfigAreaEnd + 1, uint8_t(0));
    StorePassword(image, { 0x07, 0x02, 0x0E, 0x04 });
    image[Mem::LinkLossTime] = 0;
    image[Mem::LinkLossTime + 1] = 20;
}

namespace
{
void setAssignmentPool(MemoryImage& image, int entry, int remote, int key, uint8_t assignment)
{
    image.at(size_t(Mem::AssignmentPool + 2 * entry)) = uint8_t(remote + 32 * key);
    image.at(size_t(Mem::AssignmentPool + 2 * entry + 1)) = assignment;
}
} // namespace

void FillDemoInstallation(MemoryImage& image)
{
    FillFactoryDefaults(image);

    // Two gate remotes sharing one key configuration, and a panic remote.
    WriteSerial(1184017, image, Mem::RemoteSerials + 0);
    WriteSerial(1184233, image, Mem::RemoteSerials + 4);
    WriteSerial(2210456, image, Mem::RemoteSerials + 8);
    image[Mem::RemoteLinkTable + 1] = 1; // remote 2 uses remote 1's keys
    const auto key = [&](int remote, int k, int output, int action) {
        image[size_t(Mem::KeyTable + 6 * remote + k)] = MakeAssignment(output, action);
    };
    key(0, 0, 1, 4); // key 1: gate (OUT2) pulse
    key(0, 1, 2, 3); // key 2: garage (OUT3) toggle
    key(0, 2, 3, 9); // key 3: lights (OUT4) for T1
    key(0, 4, 0, 1); // 1+2: alarm output on
    key(0, 5, 0, 2); // 1+3: alarm output off
    setAssignmentPool(image, 0, 0, 2, MakeAssignment(4, 10)); // key 3 also OUT5 for T2
    key(2, 0, 0, 1); // panic remote: alarm on
    key(2, 1, 0, 2);

    // Detectors: door contact, two PIRs, smoke, flood.
    const struct {
        uint32_t serial;
        uint8_t model;
        uint8_t action;
    } detectors[] = {
        { 3300121, 1, MakeAssignment(0, 7) },
        { 3410562, 2, MakeAssignment(0, 7) },
        { 3410777, 2, MakeAssignment(3, 6) },
        { 3520033, 3, MakeAssignment(0, 1) },
        { 3630090, 5, MakeAssignment(5, ActionPulse) },
    };
    for (int i = 0; i < int(std::size(detectors)); ++i) {
        WriteSerial(detectors[i].serial, image, Mem::DetectorSerials + 4 * i);
        image[size_t(Mem::DetectorModels + i)] = detectors[i].model;
        image[size_t(Mem::DetectorSupervision + i)] = 1;
        image[size_t(Mem::DetectorActions + i)] = detectors[i].action;
    }

    // One siren following IN1, signalling 30 s.
    WriteSerial(4100007, image, Mem::SirenSerials);
    image[Mem::SirenSupervision] = 1;
    image[Mem::SirenInputs] = 0x01;
    image[Mem::SirenTimes] = 0;
    image[Mem::SirenTimes + 1] = 30;

    // Timers: T1 lights 3 min, T2 1 min 30 s; link loss 4 h.
    image[Mem::OutputTimers + 0] = 3;
    image[Mem::OutputTimers + 1] = 0;
    image[Mem::OutputTimers + 2] = 1;
    image[Mem::OutputTimers + 3] = 30;
    image[Mem::LinkLossTime] = 4;
    image[Mem::LinkLossTime + 1] = 0;

    // OUT1 is the alarm output, wired normally closed; OUT6 sums the flood detector.
    image[Mem::ContactTypes + 0] = 1;
    image[Mem::OutputModes + 5] = 1;
    image[Mem::InputSignals] = 2;
}
