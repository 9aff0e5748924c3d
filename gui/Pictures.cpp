#include "gui/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

#include "app/MainData.h"

namespace Gui {

namespace {

QString ImageListFile(int ImageIndex) {
  switch (ImageIndex) {
    case 1:
      return QStringLiteral(":/pictures/calculate.svg");
    case 3:
      return QStringLiteral(":/pictures/open.svg");
    case 4:
      return QStringLiteral(":/pictures/new.svg");
    case 5:
      return QStringLiteral(":/pictures/save.svg");
    case Main::BananaImageIndex:
      return QStringLiteral(":/pictures/banana.svg");
    case Main::MonkeyImageIndex:
      return QStringLiteral(":/pictures/monkey.svg");
    default:
      return QString();
  }
}

// Actions that the image list gives no picture get one of their own on the ribbon.
QString ActionFile(std::string_view ActionName) {
  if (ActionName == "acChessBoard") return QStringLiteral(":/pictures/chessboard.svg");
  if (ActionName == "acSeries") return QStringLiteral(":/pictures/series.svg");
  if (ActionName == "acRobust") return QStringLiteral(":/pictures/robust.svg");
  if (ActionName == "acHelp") return QStringLiteral(":/pictures/help.svg");
  if (ActionName == "acAbout") return QStringLiteral(":/pictures/about.svg");
  if (ActionName == "acEvaluate") return QStringLiteral(":/pictures/evaluate.svg");
  if (ActionName == "acSaveModel" || ActionName == "acOpenModel" || ActionName == "acExportModel")
    return QStringLiteral(":/pictures/model.svg");
  if (ActionName == "acDataView") return QStringLiteral(":/pictures/dataview.svg");
  if (ActionName == "acRulesPicture") return QStringLiteral(":/pictures/rulespicture.svg");
  if (ActionName == "acLearningSettings") return QStringLiteral(":/pictures/limits.svg");
  return QString();
}

// The drawing is stretched to fill Size, whatever its own proportions. The pixmap is cleared first
// because a new one holds undefined pixels. A file that fails to load gives a null pixmap.
QPixmap Render(const QString& File, QSize Size) {
  QSvgRenderer Renderer(File);
  if (!Renderer.isValid()) return QPixmap();
  QPixmap Pixmap(Size);
  Pixmap.fill(Qt::transparent);
  QPainter Painter(&Pixmap);
  Renderer.render(&Painter);
  return Pixmap;
}

}  // namespace

QPixmap ImageListPicture(int ImageIndex, int Size) {
  const QString File = ImageListFile(ImageIndex);
  return File.isEmpty() ? QPixmap() : Render(File, QSize(Size, Size));
}

QIcon ActionIcon(std::string_view ActionName, int ImageIndex) {
  // A number without a case counts as no number: "acHelp" with index 2 still gets help.svg by its
  // name, just as with -1.
  QString File = ImageIndex >= 0 ? ImageListFile(ImageIndex) : QString();
  if (File.isEmpty()) File = ActionFile(ActionName);
  if (File.isEmpty()) return QIcon();
  QIcon Icon;
  for (int Size : {16, 32}) Icon.addPixmap(Render(File, QSize(Size, Size)));
  return Icon;
}

QPixmap LogoPicture(QSize Size) { return Render(QStringLiteral(":/pictures/logo.svg"), Size); }

}  // namespace Gui
