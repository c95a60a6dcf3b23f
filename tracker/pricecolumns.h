#pragma once
// The grid's price and group columns, shown after the status and never stored in the grid file.
#include <QStringList>

// Their captions, in their order.
QStringList PriceAndGroupCaptions();
