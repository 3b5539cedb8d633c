#pragma once
// The "Diagnostyka" page (TS_diag): every registered device with its live
// tamper, battery and link-trouble flags and its last three radio levels,
// and the "433 MHz" RF level window. The flags come from the status replies,
// the levels from replies 06 and 07, which the engine asks for whatever page
// is shown; this page only draws them.
#include "editors/gridview.h"
#include "editors/page.h"
#include "protocol/livestatus.h"
#include "status/rfcharts.h"

#include <QColor>
#include <array>
#include <memory>

class QPainter;
class QPushButton;
class TForm_RSSI;

// How one data cell of SG_diag looks.
struct DiagCellLook {
    QString text; // drawn text
    QColor fill;
    QColor font;
    bool bold = false;
    bool marker = false; // tamper-memory marker
    bool levels = false; // column 7 with a level value: three bars
    uint32_t level = 0; // the LevelTable value
    bool liveColours = true; // bars in their colours (else the background)
    bool highlight = false; // takes the selection colours when selected
};

class DiagPage : public Page
{
    Q_OBJECT
public:
    // Header, controller, 16 detectors, 4 sirens, 32 remotes: every device
    // that can be registered has its row.
    static constexpr int ColCount = 8;
    static constexpr int RowCount = 1 + 1 + 16 + 4 + 32;
    static constexpr int LevelCol = 7;

    explicit DiagPage(const PageContext& context, QWidget* parent = nullptr);
    ~DiagPage() override;

    // Page activation and Update_: the rows rebuilt from ConfigImage.
    void refresh() override;
    // Timer1: the grid repainted when a flag, a level or the link changed.
    void tick() override;

    GridView* SG_diag = nullptr;
    QPushButton* BB_kasRSSI = nullptr;
    QPushButton* BB_KasMTMP = nullptr;
    QPushButton* BB_wykr = nullptr;
    RfCharts Charts;
    std::unique_ptr<TForm_RSSI> Form_RSSI;
    // SG_diag's tag: level labels in percent (0) or dBm (1).
    int SG_diagTag = 0;

    void FillDiagRows();
    // The stored text of a cell (kind, slot and name of a device row).
    QString cellText(int col, int row) const;
    DiagCellLook SG_diagCellLook(int col, int row) const;
    // Paints a data cell; look is SG_diagCellLook's, with selection colours applied.
    void SG_diagDrawCell(QPainter& painter, const QRect& rect, int col, const DiagCellLook& look) const;
    void SG_diagDblClick();
    // The hover hint of a cell: "pamięć sabotażu" over a four-character
    // tamper cell, else empty.
    QString SG_diagHint(int col, int row) const;
    void BB_kasRSSIClick();
    void BB_KasMTMPClick();
    void BB_wykrClick();

private:
    GridCell gridCell(int col, int row) const;
    bool liveColours() const;
    void toggleUnit();

    PageContext context_;
    std::array<std::array<QString, RowCount>, ColCount> cells_ {};
    // What the grid showed at the last repaint.
    struct Shown {
        LiveStatus live;
        bool connected = false;
        bool loaded = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shown_;
};
