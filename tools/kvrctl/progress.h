#pragma once
// A transfer's progress on standard error: a bar redrawn in place on a
// terminal, nothing at all when standard error is not one.
#include <QString>

class Progress
{
public:
    Progress();
    void start(const QString& label, int min, int max);
    void position(int position);
    void finish();

private:
    void draw();

    bool shown_ = false;
    QString label_;
    int min_ = 0, max_ = 1, position_ = 0, drawnPercent_ = -1;
    bool active_ = false;
};
