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
