#pragma once
// The screen of the offscreen platform, set before the application object is
// made: a desktop of the given size (logical DPI 96) instead of the plugin's
// 800 by 600, so that the windows are placed as on a real monitor.
#include <QByteArray>
#include <QDir>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

inline void UseOffscreenScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform != "offscreen")
        return;  // another platform (xcb under Xvfb), or a screen already chosen
    const QString path =
        QDir::temp().filePath(QStringLiteral("lumaro-screen-%1x%2.json").arg(width).arg(height));
    // Written whole under its name, since tests in parallel share the file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        const QString json = QStringLiteral(
                                 "{\"screens\":[{\"name\":\"screen\",\"x\":0,\"y\":0,\"width\":%1,\"height\":%2,"
                                 "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}")
                                 .arg(width)
                                 .arg(height);
        file.write(json.toUtf8());
        file.commit();
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}
