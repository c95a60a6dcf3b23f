#pragma once
// The grid's commands on snipes: a new amount, zeroes and deletes. A change reaches a running
// agent through its change file, or starts a called-off snipe again; the launches themselves
// are SnipeDesk's. Each command gives the messages for the user, empty when there is none, and
// never raises: a group's call-off comes from the journal's timer.
#include <QList>
#include <QString>
#include <QStringList>

class AuctionModel;
class Clock;
class DeleteUndo;
class SnipeDesk;
class TrackedAuction;
struct AgentLaunch;

class SnipeChanges {
public:
    SnipeChanges(AuctionModel &auctions, SnipeDesk &desk, const Clock &clock);

    // An unchanged amount writes nothing; a change too late for a running agent is not kept.
    QStringList ChangeAmount(int row, const QString &text);
    QStringList ZeroChecked();
    QStringList ZeroAll();
    // Deletes the rows (indices as the grid is now) so that undo can bring them back, and saves
    // the grid; the running real agents of the rows read "0.00" first.
    QStringList Delete(const QList<int> &rows, DeleteUndo &undo);

private:
    // Each running real agent of these rows reads "0.00"; a message where that comes too late.
    QStringList callOff(const QList<int> &rows);
    // The real agent's launch while that agent runs and still works for the snipe.
    const AgentLaunch *workingAgent(const QString &auctionId) const;
    QString tooLate(const TrackedAuction &row, double bidMoment) const;
    // Tells the running agent its new amount through its change file; the message for the user
    // when that could not be written.
    QString writeChange(const AgentLaunch &launch, const QString &amount) const;

    AuctionModel &m_auctions;
    SnipeDesk &m_desk;
    const Clock &m_clock;
};
