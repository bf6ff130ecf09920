#pragma once
// The fields of the two configuration pages by their place in the wire form,
// named as the records name them (HighAlarm, UserId, ...): what tells which
// fields two page images hold differently.
#include <QStringList>

#include "GlobalUtils.h"

enum class PageKind { Settings, Sensor };

// The names of the fields of the page whose bytes differ between a and b
// within the first n bytes (n at most 128), in page order; a field counts
// when any of its bytes in that range differs.
QStringList DifferingPageFields(PageKind page, const WirePage& a, const WirePage& b, int n = 128);
