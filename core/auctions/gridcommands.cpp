#include "gridcommands.h"

#include "texthelpers.h"

QString AmountRefusal(const QString &text)
{
    return TextIsNumber(text) ? QString() : kEnterNumericValue;
}
