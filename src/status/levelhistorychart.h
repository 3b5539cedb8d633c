#pragma once
// A device's radio level over a span of time: the band from the weakest to
// the strongest sample of each minute, the mean as a line, and the levels at
// which the diagnostics page changes a bar's colour drawn across.
#include "journal/journalevent.h"

#include <QWidget>
#include <vector>

class LevelHistoryChart : public QWidget
{
    Q_OBJECT
public:
    explicit LevelHistoryChart(QWidget* parent = nullptr);

    // Each row covers minutes minutes from its own.
    void setRows(std::vector<JournalLevelRow> rows, qint64 fromMs, qint64 toMs, int minutes = 1);
    const std::vector<JournalLevelRow>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<JournalLevelRow> rows_;
    qint64 from_ = 0, to_ = 1;
    int minutes_ = 1;
};
