/*
 * Picks the next agent launch in a single pass that keeps the waiting row with the earliest bid
 * moment, then turns a chosen row into a bid job built from its grid texts.
 */
#include "scheduler.h"

#include "snipeledger.h"

AuctionChoice ChooseNextAuction(const QList<TrackedAuction> &rows, double now)
{
    AuctionChoice choice;
    double chosenLaunch = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TrackedAuction &row = rows.at(i);
        double amount = 0;
        // The amount is read before the waiting test, so a row with an unreadable amount is named
        // in unreadable.
        if (!row.amount(&amount)) {
            choice.unreadable.append(row.auctionId());
            continue;
        }
        if (!SnipeWaits(row))
            continue;
        double end = 0, bid = 0, launch = 0;
        if (!row.endMoment(&end) || !row.bidMoment(&bid) || !row.launchMoment(&launch)) {
            choice.unreadable.append(row.auctionId());
            continue;
        }
        // The strict less-than keeps the upper row on a tie: with rows at bid 100 and 100, the
        // first one stays chosen.
        if (!choice.found || bid < choice.bidMoment) {
            choice.row = i;
            choice.bidMoment = bid;
            chosenLaunch = launch;
            choice.found = true;
        }
    }
    // Only the chosen row's launch moment counts; with no row found, launchDue stays false.
    choice.launchDue = choice.found && chosenLaunch < now;
    return choice;
}

jobfiles::BidJob BidJobForRow(const TrackedAuction &row, const QString &bidMomentText,
                              const QString &userId, const QString &password)
{
    jobfiles::BidJob job;
    job.description = row.subItem(col::Description);
    job.bidMoment = bidMomentText;
    job.userId = userId;
    job.password = password;
    job.amount = row.subItem(col::Amount);
    job.auctionId = row.auctionId();
    return job;
}
