/*
 * Accepts an amount text only when TextIsNumber passes it, otherwise refuses with
 * kEnterNumericValue.
 */
#include "gridcommands.h"

#include "texthelpers.h"

Result<> CheckAmountText(const QString &text)
{
    if (!TextIsNumber(text))
        return Failure(kEnterNumericValue);
    return {};
}
