#include "itemtitle.h"

#include "datetext.h"
#include "errors.h"
#include "texthelpers.h"

namespace {

const QString kItemMarker = QStringLiteral("- eBay (item");
const QString kEndMarker = QStringLiteral(" end time ");
const int kEndTextLength = 18;

// One line, and no byte-order mark in front: an invisible mark is no part of an item number
// or a name, and the site's addresses and the user's typing know the item without it.
QString fieldValue(const QString &text)
{
    QString value = SingleLine(text);
    while (value.startsWith(QChar(0xFEFF)))
        value.remove(0, 1);
    return value;
}

}  // namespace

ItemPageValues ExtractItemPageValues(const QString &pageTitle)
{
    ItemPageValues values;
    const int p1 = Pos(kItemMarker, pageTitle);
    // A title may hold a line separator; the grid file and the job file cannot carry one.
    values.description = fieldValue(Copy(pageTitle, 1, p1 - 2));

    const int p2 = Pos(kEndMarker, pageTitle);
    QString endText = Copy(pageTitle, p2 + int(kEndMarker.size()), kEndTextLength);
    const QString abbreviation = Copy(endText, 1, 3);
    const QString number = MonthAbbreviationToNumber(abbreviation);
    // A search page, the site's "Item not found" for a number it does not know, a page still
    // loading: none names an end time with its month.
    if (p2 == 0 || number.isEmpty())
        throw ConvertError(kNotAnItemPage);
    endText.replace(abbreviation, number, Qt::CaseSensitive);

    values.endMoment = DateTextToDateTime(endText);
    // The separators are never read and may be any character, a line break too; the grid file
    // cannot carry one.
    values.endText = SingleLine(endText);
    values.auctionId = fieldValue(
        Copy(pageTitle, p1 + int(kItemMarker.size()) + 1, p2 - (p1 + int(kItemMarker.size()) + 1)));
    return values;
}
