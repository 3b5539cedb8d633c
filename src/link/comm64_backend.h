#pragma once
// What a port behind TComm64 does: the platform's local serial port or a
// serial device server on the network. TComm64::Open picks one by the port's
// name; everything else only forwards, so nothing above the component can
// tell them apart.
#include "link/comm64.h"

#include <memory>

struct TComm64::Backend {
    explicit Backend(TComm64& owner)
        : port(owner)
    {
    }
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Sets LastError when it fails.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Enabled() = 0;
    virtual int _Write_(const uint8_t* buffer, int count) = 0;
    virtual int _Read_(uint8_t* buffer, int count) = 0;
    virtual int Write(const uint8_t* buffer, int count) = 0;
    virtual int Read(uint8_t* buffer, int count) = 0;
    virtual int InQueCount() = 0;
    virtual int OutQueCount() = 0;
    virtual void PurgeIn() = 0;
    virtual void PurgeOut() = 0;
    virtual void SetReceiveWanted(int bytes) = 0;
    virtual bool DTR(int state) = 0;
    virtual bool RTS(int state) = 0;
    virtual bool BREAK_(int state) = 0;
    virtual bool modemCts(bool& cts) = 0;
    virtual LineStatus readLineStatus() = 0;
    // Each replaces only its own setting on the open port.
    virtual bool applyBaudRate() = 0;
    virtual bool applyParity() = 0;
    virtual bool applyStopbits() = 0;
    virtual bool applyDatabits() = 0;
    // LastError once the line went away.
    virtual QString lostText() { return ProblemText(PortProblem::Lost, port.DeviceName()); }

protected:
    void setError(const QString& text) { port.lastError_ = text; }
    bool hasError() const { return !port.lastError_.isEmpty(); }
    // Owner thread: the line went away in the middle of a call.
    void lineLost() { port.lineLost(); }

    TComm64& port;
};

// The local serial port of this platform.
std::unique_ptr<TComm64::Backend> LocalPortBackend(TComm64& port);
// A serial device server reached by a network port name.
std::unique_ptr<TComm64::Backend> NetworkPortBackend(TComm64& port);
