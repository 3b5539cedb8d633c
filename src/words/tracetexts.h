#pragma once
// The service engineer's texts for the frames the controller sends unasked,
// and the byte strings of the test page's raw commands. Pure functions.
#include "link/shortbytes.h"

#include <QString>
#include <array>

// Memo4 text of a 0xA0 event frame, given from its length byte on (length,
// 0xA0, kind, slot index, event, ...); empty when shorter than that.
QString TraceA0Text(const ShortBytes& fromLength);
// Memo5 text of a 0x90 siren link frame's payload (0x90, direction, four
// message bytes); empty when shorter than that.
QString Trace90Text(const ShortBytes& payload);

// SendCmd: hex digits of either case and blanks between them. The cleaned
// text is the digits in upper case, "0" appended to an odd count; bytes are
// at most 51 of them (empty for an empty text). Any other character refuses
// the whole text: badPosition is its index, and nothing may be sent.
struct RawCommandText {
    ShortBytes bytes;
    QString cleaned;
    int badPosition = -1;
};
RawCommandText ParseRawCommand(const QString& text);
// The refusal shown for a text with a character that is not a hex digit.
QString RawCommandRefusedText(const QString& text, int badPosition);

// Items of the siren groups, in the order the groups offer them; the last
// one, "NOP", leaves its siren out.
const std::array<QString, 16>& SirenCommandItems();
// "Send to HRN": 0D, selector, sirens 4 and 3, sirens 2 and 1 for the chosen
// item of each siren's group; empty when every group is on "NOP".
ShortBytes SirenCommandBytes(const std::array<int, 4>& items);
