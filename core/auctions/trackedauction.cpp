/*
 * Holds one grid row's texts and reads its four numeric columns lazily. Each result is kept until
 * setSubItem writes that column's text again.
 */
#include "trackedauction.h"

#include "numbertext.h"

namespace {

// Where a numeric sub-item keeps its cached number; -1 for the other columns.
int cacheSlot(int n)
{
    // These slots follow the order of m_numbers.
    switch (n) {
    case col::Amount:
        return 0;
    case col::EndMoment:
        return 1;
    case col::BidMoment:
        return 2;
    case col::LaunchMoment:
        return 3;
    default:
        return -1;
    }
}

}  // namespace

void TrackedAuction::setSubItem(int n, const QString &text)
{
    // A short row grows with empty texts, so writing past its end never fails.
    while (m_row.subItems.size() <= n)
        m_row.subItems.append(QString());
    m_row.subItems[n] = text;
    // A change to either end column clears the shown minutes, so the next refresh formats "ends"
    // again.
    if (n == col::Ends || n == col::EndMoment)
        m_shownMinutes = -1;
    const int slot = cacheSlot(n);
    if (slot >= 0)
        m_numbers[slot] = CachedNumber();
}

QString TrackedAuction::shownName(bool sentenceStart) const
{
    const QString description = subItem(col::Description);
    if (!description.isEmpty())
        return description;
    return (sentenceStart ? QStringLiteral("Auction %1") : QStringLiteral("auction %1"))
        .arg(auctionId());
}

bool TrackedAuction::number(int n, double *value) const
{
    CachedNumber &cached = m_numbers[cacheSlot(n)];
    // A failed parse is cached as well, so a non-number is not parsed again on every tick.
    if (cached.state == CachedNumber::Unread) {
        cached.state = TryTextToFloat(subItem(n), &cached.value) ? CachedNumber::Number
                                                                 : CachedNumber::NotANumber;
    }
    *value = cached.value;
    return cached.state == CachedNumber::Number;
}
