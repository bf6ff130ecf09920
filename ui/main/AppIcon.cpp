#include "AppIcon.h"

QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/lumaro/icon/lumaro-%1.png").arg(size), QSize(size, size));
    return icon;
}
