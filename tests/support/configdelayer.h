#pragma once
// A pause that returns at once and remembers what it was asked for.
#include "config/delay.h"

#include <QList>

class RecordingDelayer : public Delayer
{
public:
    void Delay(int milliseconds) override { calls.append(milliseconds); }
    int total() const
    {
        int sum = 0;
        for (int ms : calls)
            sum += ms;
        return sum;
    }

    QList<int> calls;
};
