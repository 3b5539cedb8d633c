#pragma once
// A pseudo-terminal pair in raw mode: the far end (master) for the test, the
// slave's path for the component under test. The slave stays open here too,
// so the line keeps its settings and the master sees no hang-up in between.
#ifndef _WIN32
#include <QByteArray>
#include <QString>
#include <termios.h>

class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    int slaveFd() const { return slave_; }

    // Writes everything to the master; false on failure.
    bool write(const QByteArray& bytes);
    // Reads from the master until count bytes arrived or timeoutMs passed.
    QByteArray read(int count, int timeoutMs = 2000);
    // The line settings as the slave side sees them.
    termios slaveSettings() const;
    // The far end goes away (the slave then reports a hang-up).
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
};
#endif
