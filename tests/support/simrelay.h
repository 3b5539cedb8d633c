#pragma once
// Several kvrsim controllers behind one line, as a cable moved from box to
// box: the program under test opens linePath(), and the test chooses which
// controller the line reaches. Bytes go through this process's event loop.
#ifndef _WIN32
#include "ptypair.h"
#include "simprocess.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <memory>
#include <vector>

class SimRelay : public QObject
{
public:
    // One kvrsim per argument list; the line reaches the first one.
    explicit SimRelay(const QList<QStringList>& simArguments);
    ~SimRelay() override;

    // Empty when something did not start (see startError()).
    QString linePath() const { return startError_.isEmpty() ? line_.slavePath() : QString(); }
    QString startError() const { return startError_; }
    SimProcess& sim(int index) { return *sims_[size_t(index)].sim; }
    // The line reaches controller index from now on; -1 = reaches none.
    void connectTo(int index) { active_ = index; }
    int connected() const { return active_; }

private:
    struct Far {
        std::unique_ptr<SimProcess> sim;
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    void fromLine();
    void fromSim(size_t index);

    PtyPair line_;
    std::unique_ptr<QSocketNotifier> lineNotifier_;
    std::vector<Far> sims_;
    int active_ = 0;
    QString startError_;
};
#endif
