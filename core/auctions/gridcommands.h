#pragma once
// The texts of the grid's popup menu commands. The commands themselves go through SnipeChanges,
// which tells a running agent of a change; asking the user and showing the outcome is the
// window's part.
#include "result.h"

#include <QString>

inline const QString kSelectAnItem = QStringLiteral("You must select an item.");
inline const QString kEnterNumericValue = QStringLiteral("You must enter a numeric value.");

// Whether a new amount text may be stored as it is; the message that refuses it when not.
Result<> CheckAmountText(const QString &text);
