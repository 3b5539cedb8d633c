#include "print/reportprint.h"

#include "words/texts_configreport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace
{
constexpr int PdfResolution = 1200; // dots per inch, as a high-resolution printer
}

void PrintReport(const QString& html, QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QTextDocument doc;
    // Without ligatures, so that a search in the PDF finds "konfiguracji".
    QFont font = doc.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&device);
}

bool WriteReportPdf(const QString& html, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The writer finishes the file when it goes away.
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setTitle(ReportTitleText());
        writer.setCreator(QStringLiteral("KVRsoft"));
        PrintReport(html, writer);
    }
    return file.size() > 0 && file.commit();
}
