/*
 * Loads the program's icon and its other pictures from the resources built into the ui library,
 * choosing files by size and pixel ratio.
 */
#include "AppIcon.h"

// The icon's pictures live in the ui library, which is linked statically.
static void InitIconResources() { Q_INIT_RESOURCE(AppIcon); }

QIcon ApplicationIcon()
{
    InitIconResources();
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/lumaro/icon/lumaro-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap SharpPicture(const QString& resource, const QSize& size, qreal pixelRatio)
{
    QString file = resource;
    if (pixelRatio > 1.0) {
        const int dot = resource.lastIndexOf(QLatin1Char('.'));
        file = resource.left(dot) + QStringLiteral("@2x") + resource.mid(dot);
    }
    QPixmap picture(file);
    // Without a double-size file the plain one is scaled instead.
    if (picture.isNull())
        picture = QPixmap(resource);
    if (picture.isNull() || pixelRatio <= 0)
        return picture;
    // At ratio 1.5 a size of 100 by 40 gives at most 150 by 60 pixels.
    picture = picture.scaled(size * pixelRatio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(pixelRatio);
    return picture;
}
