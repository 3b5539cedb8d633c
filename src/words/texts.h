#pragma once
// The words for the codes stored in the configuration: device kinds, models,
// output assignments, remote keys and input signalling. Pure functions; a
// code outside its table gives a fixed placeholder.
#include "config/controllermemory.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

QString DeviceKindText(int kind);
// The question before a device is deleted: "Usunąć urządzenie: Czujka nr 3 ?".
QString DeleteDeviceQuestion(int kind, int number);
QString SirenModelText();
QString DetectorModelText(int code);
// The type column of the detector table: "1: DKC-210 (kontaktron)".
QString DetectorTypeText(int code);
// Action text of codes 0..16 ("---" for 0); empty above 16.
QString FunctionText(int code);

// "OUT2, PULS"; "SUMA" in place of the action on a state-sum output; empty
// when the assignment does nothing.
QString AssignmentText(const ControllerMemory& memory, uint8_t assignment);
// Output index and action code in hex: 0x24 -> "01-04".
QString AssignmentCodeText(uint8_t assignment);
// "OUT2, PULS (01-04)"; no code part on a state-sum output.
QString AssignmentLongText(const ControllerMemory& memory, uint8_t assignment);

// One item of a key's assignment list: the long text and the byte it shows.
struct AssignmentItem {
    QString text;
    uint8_t assignment = 0;
    bool operator==(const AssignmentItem&) const = default;
};
using AssignmentList = QList<AssignmentItem>;

// The cell text of a remote key (0..31, 0..5) read from image: the single
// assignment's short text, or "OUT" + the list of outputs when there are
// several. Fills list (when given) with every assignment of the key.
QString KeyAssignmentsText(const ControllerMemory& memory, const MemoryImage& image, int remote, int key,
    AssignmentList* list = nullptr);
// The same on memory.ConfigImage.
QString KeyAssignmentsText(
    const ControllerMemory& memory, int remote, int key, AssignmentList* list = nullptr);

// The numbers of the set bits (byte 0 bit 0 first, numbered from first) with
// runs joined by "÷": 1,2,4,5,6,8 -> "1÷2,4÷6,8 "; none -> "-".
QString OutputListText(std::span<const uint8_t> bits, int first);
QString OutputListText(uint8_t bits, int first);

// "1".."4", "1+2", "1+3"; "???" otherwise.
QString KeyNameText(int key);
QString InputSignallingText(int code);
bool IsValidInputSignalling(int code);
// The signalling codes a wired input can take, in the order the inputs page
// offers them.
constexpr std::array<uint8_t, 15> ValidInputSignals = { 0, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 20, 24, 28 };

// "NC" for a non-zero ContactTypes byte, else "NO".
QString ContactTypeText(uint8_t contact);
// The control mode of an output: "Sumą stanów" or "Niezależnie".
QString OutputModeText(bool stateSum);
// The service outputs 0..2: "TMP", "FTR", "FTB" and their fixed names.
QString ServiceOutputTag(int index);
QString ServiceOutputText(int index);
