#pragma once

// The window's pictures, drawn for Quorvine as SVG and compiled in (gui/pictures): the action
// pictures, the chessboard's monkey and banana, and the About box's logo. The small image list
// of the window numbers them; the actions without a number have their own picture by name.

#include <string_view>

#include <QIcon>
#include <QPixmap>

namespace Gui {

// Picture ImageIndex of the small image list at Size x Size pixels; a null pixmap where the
// list holds no picture.
QPixmap ImageListPicture(int ImageIndex, int Size);
// The picture of an action: by its image-list number, else by its name; an empty icon when it
// has none. Carries the 16 and 32 pixel sizes of the ribbon's small and large buttons.
QIcon ActionIcon(std::string_view ActionName, int ImageIndex);
// The product logo at the given size.
QPixmap LogoPicture(QSize Size);

}  // namespace Gui
