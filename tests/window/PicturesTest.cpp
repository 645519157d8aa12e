// The program's icon: one picture in the window's caption, on the program
// files, in the Start menu and on the installer; the icon files shipped with
// the program are that picture.
#include "window/Pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImageReader>
#include <QMap>

namespace harvoln::pictures {
namespace {

QImage Straight(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Each size the file holds, by its width.
QMap<int, QImage> ImagesIn(const QString& path)
{
    QMap<int, QImage> images;
    QImageReader reader(path);
    do {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        images.insert(image.width(), Straight(image));
    } while (reader.jumpToNextImage());
    return images;
}

TEST(PicturesTest, TheCaptionShowsTheProgramIcon)
{
    EXPECT_EQ(Straight(WindowIcon().pixmap(16).toImage()), Straight(ProgramIconImage(16)));
}

TEST(PicturesTest, ShippedIconFilesAreTheDrawnIcon)
{
    const QString folder = QStringLiteral(HARVOLN_PACKAGING_DIR);
    const struct {
        const char* file;
        QList<int> sizes;
    } cases[] = {
        {"HARVOLN.ico", {16, 24, 32, 48, 256}},
        {"harvoln-48.png", {48}},
        {"harvoln-256.png", {256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QMap<int, QImage> shipped = ImagesIn(folder + QLatin1Char('/') + QLatin1String(c.file));
        EXPECT_EQ(shipped.keys(), c.sizes);
        for (int size : c.sizes) {
            SCOPED_TRACE(size);
            const QImage drawn = Straight(ProgramIconImage(size));
            if (shipped.value(size) != drawn) {
                // What the file should hold, for whoever changed the picture.
                const QString path = QDir::temp().filePath(QStringLiteral("harvoln-icon-%1.png").arg(size));
                drawn.save(path);
                ADD_FAILURE() << c.file << " is not the drawn icon at " << size
                              << " pixels; drawn: " << path.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace harvoln::pictures
