#pragma once
// The service page "Testy": the trace memos and the switches that the status
// panel and the engine read. The raw command tools are added here as well.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TestPage : public QWidget
{
    Q_OBJECT
public:
    explicit TestPage(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr; // link trace
    QPlainTextEdit* Memo2 = nullptr; // radio events
    QPlainTextEdit* Memo4 = nullptr; // 0xA0 event trace
    QPlainTextEdit* Memo5 = nullptr; // 0x90 siren link trace
    QLabel* Label_UPTIME = nullptr;
    QCheckBox* CB_DEB = nullptr;
    QCheckBox* CB_RXbeep = nullptr;
    QCheckBox* CB_AL = nullptr;
    QCheckBox* CB_IN2 = nullptr;

    static void addLine(QPlainTextEdit* memo, const QString& line);
};
