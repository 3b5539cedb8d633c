#pragma once
// What the simulated controller is doing right now: outputs, inputs,
// tamper, supply, trouble flags, sirens, radio levels and the last radio
// event. Time is passed in (milliseconds of a monotonic clock) so that the
// behaviour can be driven step by step.
#include "config/controllermemory.h"

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <utility>

enum class TroubleFlag { Ftb, Ftr, Tamper };

struct DetectorEventFlags {
    bool tamper = false;
    bool violation = false;
};
// Which bits of a detector's event byte mean tamper and violation depends on its model.
DetectorEventFlags DecodeDetectorEvent(int model, uint8_t event);

class LiveState
{
public:
    static constexpr int PulseMs = 1000;
    static constexpr int SirenConfigureMs = 3000;
    static constexpr uint16_t DefaultSupply = 186; // 13.8 V

    explicit LiveState(uint32_t seed);

    // Forgets everything; present devices start with three level samples.
    void reset(const MemoryImage& image, qint64 nowMs);
    // Timed outputs end, sirens settle, devices send their supervision signals.
    void advance(const MemoryImage& image, qint64 nowMs);
    // State-sum outputs are honoured from firmware 1.01 on.
    void setModesHonoured(bool on) { modesHonoured_ = on; }

    // Radio events; slots are 0-based. Each becomes the last radio event.
    void remoteKey(const MemoryImage& image, int remote, int key, qint64 nowMs);
    void detectorEvent(const MemoryImage& image, int detector, uint8_t event, qint64 nowMs);

    void setInput(const MemoryImage& image, int input, bool on, qint64 nowMs);
    void setControllerTamper(bool open) { controllerTamper_ = open ? 1 : 0; }
    void setSupply(uint16_t raw) { supply_ = raw; }
    void setTrouble(TroubleFlag flag, int kind, int slot, bool on);
    void setLevel(int kind, int slot, uint8_t level, qint64 nowMs);
    // The device's level moves by step dBm at each supervision signal,
    // turning back at DriftWeakest and DriftStrongest; 0 stops it.
    void setDrift(int kind, int slot, int step) { device(kind, slot).drift = step; }
    static constexpr int DriftStrongest = 45;
    static constexpr int DriftWeakest = 100;

    void sirenControl(const MemoryImage& image, uint8_t selector, uint16_t value, qint64 nowMs); // 0D
    void configureSirens(const MemoryImage& image, uint8_t mask, qint64 nowMs); // 0C
    void clearLevels(); // 0E
    void clearTamperMemory(); // 10

    // Readings for the replies.
    bool outputOn(const MemoryImage& image, int output) const;
    uint8_t outputBits(const MemoryImage& image) const;
    uint8_t serviceOutputBits(const MemoryImage& image) const;
    uint8_t inputBits() const { return inputs_; }
    uint8_t controllerTamper() const { return controllerTamper_; }
    uint16_t supply() const { return supply_; }
    uint32_t troubleMask(TroubleFlag flag, int kind) const;
    uint16_t detectorTamperMemory() const { return detectorTamperMemory_; }
    uint8_t sirenTamperMemory() const { return sirenTamperMemory_; }
    // The event not yet reported (kind, slot, event), consumed by the call.
    std::optional<std::array<uint8_t, 3>> takeLastEvent();
    // Consumes the one-shot "alarm stopped" bit.
    uint8_t takeSirenState(const MemoryImage& image, int siren, qint64 nowMs);
    std::array<uint8_t, 4> levelRecord(int kind, int slot) const;
    uint8_t rfLevel(qint64 nowMs);

private:
    struct LevelRing {
        std::array<uint8_t, 3> samples {};
        uint8_t newest = 0xFF; // no samples
        void push(uint8_t v);
    };
    struct Device {
        uint32_t serial = 0;
        int base = 60; // -dBm
        int drift = 0; // dBm a supervision signal
        qint64 nextSignal = 0; // supervision signal; 0 = none (remotes)
        LevelRing ring;
    };
    struct Siren {
        uint32_t serial = 0;
        bool configured = true;
        qint64 configuringUntil = 0;
        bool armed = false;
        qint64 alarmUntil = 0;
        bool stopPending = false;
    };

    void applyAction(uint8_t assignment, qint64 nowMs, const MemoryImage& image);
    bool isSumOutput(const MemoryImage& image, int output) const;
    void deviceTransmits(int kind, int slot, qint64 nowMs);
    void startSirenAlarm(const MemoryImage& image, int siren, qint64 nowMs);
    int randomInt(int lo, int hi);
    Device& device(int kind, int slot);
    const Device& device(int kind, int slot) const;

    std::mt19937 rng_;
    bool modesHonoured_ = true;
    uint8_t outputs_ = 0;
    std::array<qint64, Mem::OutputCount> outputOffAt_ {};
    std::array<bool, Mem::DetectorCount> violated_ {};
    std::set<std::pair<int, int>> latchedKeys_; // (remote, key) holding a state-sum output
    uint8_t inputs_ = 0;
    uint8_t controllerTamper_ = 0;
    uint16_t supply_ = DefaultSupply;
    std::array<std::array<uint32_t, 4>, 3> trouble_ {}; // [flag][kind]
    uint16_t detectorTamperMemory_ = 0;
    uint8_t sirenTamperMemory_ = 0;
    std::optional<std::array<uint8_t, 3>> lastEvent_;
    qint64 lastEventAt_ = -1000000;
    uint8_t lastEventLevel_ = 0;
    std::array<std::array<Device, 32>, 4> devices_ {};
    std::array<Siren, Mem::SirenCount> sirens_ {};
};

// The output assignments of a remote's key: the first from KeyTable, the
// rest from AssignmentPool, following the remote's configuration link.
std::vector<uint8_t> KeyAssignments(const MemoryImage& image, int remote, int key);
