#pragma once
// The pause that keeps the message loop running. Behind an interface so that
// the engine and tests can pause without waiting.

class Delayer
{
public:
    virtual ~Delayer() = default;
    // Lets pending events run every 5 ms until the time is up, at least once
    // (also for 0, which still sleeps 5 ms).
    virtual void Delay(int milliseconds) = 0;
};

class EventLoopDelayer : public Delayer
{
public:
    void Delay(int milliseconds) override;
};
