#pragma once
// The pause that keeps the message loop running. Behind an interface so that
// the engine and tests can pause without waiting.

class Delayer
{
public:
    virtual ~Delayer() = default;
    // Lets pending events run, in 5 ms steps, at least once (also for 0).
    virtual void Delay(int milliseconds) = 0;
};

class EventLoopDelayer : public Delayer
{
public:
    void Delay(int milliseconds) override;
};
