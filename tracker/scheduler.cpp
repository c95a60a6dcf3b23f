/*
 * Chooses from the grid the waiting auction whose bid comes soonest, turns a grid row into a bid
 * job, and hands that job to the bid agent through a job file. Amounts and moments are parsed from
 * the grid's text cells on each call, and rows whose numbers cannot be read are reported by their
 * first column.
 */
#include "scheduler.h"

#include "listview.h"
#include "numbertext.h"
#include "trackedauction.h"

#include <QFile>
#include <QTreeWidget>

AuctionChoice ChooseNextAuction(const QTreeWidget *grid, double now)
{
    AuctionChoice choice;
    double chosenLaunch = 0;
    const int count = grid->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *row = grid->topLevelItem(i);
        double amount = 0;
        if (!TryTextToFloat(SubItem(row, col::Amount), &amount)) {
            choice.unreadable.append(row->text(0));
            continue;
        }
        // A zero amount tracks without bidding, so such a row never waits.
        const bool waiting = SubItem(row, col::HasLaunched) == text::No
            && SubItem(row, col::Ends) != text::Ended && amount != 0;
        if (!waiting)
            continue;
        double end = 0, bid = 0, launch = 0;
        if (!TryTextToFloat(SubItem(row, col::EndMoment), &end)
            || !TryTextToFloat(SubItem(row, col::BidMoment), &bid)
            || !TryTextToFloat(SubItem(row, col::LaunchMoment), &launch)) {
            choice.unreadable.append(row->text(0));
            continue;
        }
        // Strict less-than: of rows with equal bid moments, the first in the grid stays chosen.
        if (!choice.found || bid < choice.bidMoment) {
            choice.row = row;
            choice.bidMoment = bid;
            chosenLaunch = launch;
            choice.found = true;
        }
    }
    // Only the chosen row's launch moment counts: a launch of 10.5 is due at now 10.6, but not at
    // 10.4.
    choice.launchDue = choice.found && chosenLaunch < now;
    return choice;
}

jobfiles::BidJob BidJobForRow(const QTreeWidgetItem *row, const QString &bidMomentText,
                              const QString &userId, const QString &password)
{
    jobfiles::BidJob job;
    job.description = SubItem(row, col::Description);
    job.bidMoment = bidMomentText;
    job.userId = userId;
    job.password = password;
    job.amount = SubItem(row, col::Amount);
    job.auctionId = row->text(0);
    return job;
}

bool LaunchAgent(const jobfiles::BidJob &job, QString *error)
{
    const QString jobFile = jobfiles::NewBidJobFileName(job.auctionId);
    jobfiles::WriteJobFile(jobFile, jobfiles::ComposeBidJob(job));
    if (jobfiles::StartAgent(jobFile, error))
        return true;
    QFile::remove(jobFile);  // it holds the password, and nobody will read it
    return false;
}
