#pragma once
// Cutting an auction's values out of the title of its item page, which reads
// "<description> - eBay (item <number> end time Mon-DD-YY hh:mm:ss <zone>)".
#include <QString>

struct ItemPageValues {
    QString description;
    QString endText;       // MM-DD-YY hh:mm:ss, the month as its number
    double endMoment = 0;  // in the site's time
    QString auctionId;
};

inline const QString kNotAnItemPage = QStringLiteral("This page is not an auction's item page");

// Raises ConvertError when the title holds no end time that reads as a date: kNotAnItemPage
// when it names no end time with its month, the date's own error otherwise.
ItemPageValues ExtractItemPageValues(const QString &pageTitle);
