#pragma once
// The configuration report laid out for paper: A4 with 15 mm margins. The
// window's print, preview and PDF and kvrctl's PDF all come from here, so
// they are the same document. QtGui only: fonts need a QGuiApplication,
// and the offscreen platform is enough.
#include <QString>

class QPagedPaintDevice;

// html: ReportHtml's page.
void PrintReport(const QString& html, QPagedPaintDevice& device);
// A file already at path is replaced only once the whole PDF is written.
bool WriteReportPdf(const QString& html, const QString& path);
