#pragma once
// The program's pictures, drawn here rather than shipped as files.
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace harvoln::pictures {

// The maker's logo: 210 x 89, 24 bits per pixel, with the program's name.
QImage MakerLogo();
// The merge button's 16 x 16 picture: a red burst with a yellow
// exclamation mark.
QPixmap MergeBurst();
// The window's 16 x 16 icon: an orange dot.
QIcon WindowIcon();
// The program's icon in 16, 24, 32, 48 and 256 pixels: the same orange dot
// (packaging/HARVOLN.ico and packaging/harvoln-*.png hold these pictures).
QIcon ProgramIcon();
QImage ProgramIconImage(int size);

}  // namespace harvoln::pictures
