#pragma once
// A trace view for a session of days: it keeps its newest lines up to a
// cap, the oldest going first. A rich-text memo spends about a kilobyte a
// line on blocks and layouts; here a line is its UTF-8 bytes in a list, and
// the view lays out only what shows. The full record is in the journal and
// the log file.
#include <QAbstractListModel>
#include <QByteArray>
#include <QListView>
#include <QTimer>
#include <deque>

class TraceLines : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TraceLines(int cap, QObject* parent = nullptr);

    int cap() const { return cap_; }
    // Adds a line at the end; at the cap the oldest goes first.
    void add(const QString& line);
    void clear();
    QString line(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Every line the same size, wide enough for the longest line so far, so
    // the view needs to measure one and scrolls sideways to the longest.
    void setLineSize(const QSize& size);
    // The longest line (in characters) since the last clear.
    QString longestLine() const { return QString::fromUtf8(longest_); }

signals:
    // A line longer than any before came in.
    void longerLine();

private:
    std::deque<QByteArray> lines_;
    int cap_;
    QByteArray longest_;
    int longestLength_ = 0;
    QSize lineSize_;
};

class TraceMemo : public QListView
{
    Q_OBJECT
public:
    explicit TraceMemo(int cap, QWidget* parent = nullptr);

    TraceLines& lines() { return lines_; }
    const TraceLines& lines() const { return lines_; }
    // Adds a line. A view at its end follows the new line; one scrolled
    // back keeps the lines it shows in place while older ones are cut.
    void appendPlainText(const QString& line);
    void clear();
    // All lines, each ended by a line feed but the last.
    QString toPlainText() const;

protected:
    // Ctrl+C copies every selected line, not only the current one.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The line size for the longest line in the memo's font.
    void measure();

    TraceLines lines_;
    QTimer follow_; // scrolls to the end after the lines that came in together
};
