// Renders the help document, written in Markdown, to a PDF with Qt's own writer. Runs at build
// time, also without a display (QT_QPA_PLATFORM=offscreen).
//
// Usage: quorvine-helppdf <document.md> <output.pdf>

#include <cstdio>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Markdown tables come without cell padding; give them some air and a light grid.
void GiveTablesRoom(QTextDocument& Document) {
  for (QTextFrame* Frame : Document.rootFrame()->childFrames()) {
    auto* Table = qobject_cast<QTextTable*>(Frame);
    if (!Table) continue;
    QTextTableFormat Format = Table->format();
    Format.setCellPadding(4);
    Format.setCellSpacing(0);
    Format.setBorder(0.5);
    Format.setBorderBrush(QColor(0x80, 0x80, 0x80));
    Format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    Format.setHeaderRowCount(1);
    Table->setFormat(Format);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication App(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvine-helppdf <document.md> <output.pdf>\n");
    return 2;
  }
  QFile Source(QString::fromLocal8Bit(argv[1]));
  if (!Source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quorvine-helppdf: cannot read %s: %s\n", argv[1],
                 qPrintable(Source.errorString()));
    return 1;
  }
  const QString Markdown = QString::fromUtf8(Source.readAll());

  QTextDocument Document;
  QFont Font(QStringLiteral("DejaVu Sans"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPointSizeF(10.5);
  Document.setDefaultFont(Font);
  Document.setDefaultStyleSheet(QStringLiteral("table { border-collapse: collapse; }"));
  Document.setMarkdown(Markdown);
  GiveTablesRoom(Document);
  Document.setMetaInformation(QTextDocument::DocumentTitle,
                              QStringLiteral("Quorvine Data Mining. Machine Learning: Help"));

  const QString Output = QString::fromLocal8Bit(argv[2]);
  // Written beside the target first, so that a failed run leaves no half-written document.
  const QString Temporary = Output + QStringLiteral(".part");
  {
    QPdfWriter Writer(Temporary);
    Writer.setTitle(QStringLiteral("Quorvine Data Mining. Machine Learning: Help"));
    Writer.setCreator(QStringLiteral("Quorvine"));
    Writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // QTextDocument::print adds its own 2 cm margin and the page numbers.
    Document.print(&Writer);
  }
  QFile::remove(Output);
  if (QFileInfo(Temporary).size() == 0 || !QFile::rename(Temporary, Output)) {
    std::fprintf(stderr, "quorvine-helppdf: cannot write %s\n", argv[2]);
    QFile::remove(Temporary);
    return 1;
  }
  return 0;
}
