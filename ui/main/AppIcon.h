#pragma once
// The program's icon, in the sizes the desktop's icon theme gets, for the
// window and its dialogs.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

QIcon ApplicationIcon();

// The picture of a resource (":/lumaro/logo.png") for a screen of the given
// pixel ratio: from its double-size file ("logo@2x.png") above 1, scaled
// smoothly to size times the ratio and marked with it, so that it is drawn
// sharp at 150 % and 200 %.
QPixmap SharpPicture(const QString& resource, const QSize& size, qreal pixelRatio);
