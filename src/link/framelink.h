#pragma once
// Sending frames and assembling received ones in Rx_Str. The port and the
// command engine are reached through the two small interfaces below, so the
// frame layer runs against a fake port in tests.
#include "link/shortbytes.h"

#include <QString>
#include <cstdint>

// What the frame layer needs of a serial port; TComm64 implements it.
class SerialPort
{
public:
    virtual ~SerialPort() = default;
    virtual bool Enabled() = 0;
    virtual int _Write_(const uint8_t* buffer, int count) = 0; // bytes, -1 failure/time-out, -2 exception
    virtual int _Read_(uint8_t* buffer, int count) = 0; // bytes, -1 failure/time-out
    virtual void PurgeIn() = 0;
    virtual int InQueCount() = 0; // bytes waiting in the driver
    // Receive events may wait until this many bytes are waiting (or the line
    // goes quiet): fewer cannot complete the frame being assembled.
    virtual void SetReceiveWanted(int /*bytes*/) { }
};

// What the frame layer tells the layers above it.
class FrameListener
{
public:
    virtual ~FrameListener() = default;
    // A good frame arrived: stop RW_Timer, LinkCountdown = 3, blink the lamp.
    virtual void frameAccepted() = 0;
    // Handles the frame at the start of rx (reply code at rx[3]) and empties rx.
    virtual void DispatchReply(ShortBytes& rx) = 0;
    // One line of the traffic trace (Memo1).
    virtual void linkTrace(const QString& line) = 0;
    // Whether anybody keeps the trace: its lines are not even built otherwise.
    virtual bool linkTraceWanted() { return true; }
    // SendFrame found the port closed: Connected = false.
    virtual void sendOnClosedPort() = 0;
};

// Colours of the link lamp Com_ind as 0xRRGGBB.
namespace LinkLamp
{
constexpr uint32_t Gray = 0x808080;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t SecondGreen = 0x00BB5E; // Panel10's colour
constexpr uint32_t Teal = 0x008080; // mouse held down on the indicator
// The lamp's next colour on a good frame.
uint32_t NextColour(uint32_t current);
} // namespace LinkLamp

class FrameLink
{
public:
    FrameLink(SerialPort& port, FrameListener& listener);

    void SendFrame(const ShortBytes& command);
    // The port's OnRxCharSignal handler; Count = bytes waiting in the driver.
    void CommRxCharSignal(void* Sender, int Count);
    // Finds, checks, traces and dispatches a frame in Rx_Str.
    void HandleReceived();
    // Received bytes Rx_Str needs before HandleReceived can do anything more.
    int BytesToProgress() const;

    ShortBytes Rx_Str;

private:
    SerialPort& port_;
    FrameListener& listener_;
};
