#pragma once
// When to read each tracked auction's item page: at once when it is added, every 15 minutes
// while it ends within a day, once in the minute before its launch, and after its end until
// the result shows; a failed read is tried again soon. The site is asked at most once every
// 2 seconds and never twice at a time, the most urgent read first. Knows nothing of HTTP:
// the caller sends what Next() gives and says how it went.
#include "clock.h"
#include "itempage.h"
#include "result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Why a read is sent, most urgent first.
enum class ReadReason { Launch, Outcome, New, Regular };

// What is known of an auction's price.
struct KnownPrice {
    ItemPageState state;  // of the last readable page; Unreadable when none was ever read
    double readAt = 0;    // when that page was read, local moment
    bool lastReadFailed = false;
    QString failure;  // why the last read failed
};

namespace priceschedule {
inline const QString kFileName = QStringLiteral("prices.txt");
// In seconds.
constexpr int kRegularEvery = 15 * 60;
constexpr int kRegularWithin = 24 * 3600;  // of the end
constexpr int kLaunchReadBefore = 60;
constexpr int kOutcomeFrom = 5;  // after the end
constexpr int kOutcomeEvery = 10;
constexpr int kOutcomeFor = 120;
constexpr int kRetryAfter = 30;        // a failed first or regular read
constexpr int kLaunchRetryAfter = 10;  // a failed launch read: its window is one minute
constexpr int kSpacing = 2;            // between two requests to the site
}  // namespace priceschedule

class PriceSchedule {
public:
    explicit PriceSchedule(const Clock &clock);

    // Plans the reads of an auction, or takes its new moments: end and launch are local moments;
    // launch is 0 when no snipe of it is waiting to be launched. A new launch moment asks for a new
    // launch read.
    void Track(const QString &id, double end, double launch);
    // Its last known price, when one was read, for Remember should it come back.
    std::optional<KnownPrice> Untrack(const QString &id);
    // A price known before (a deleted row brought back): taken at its next Track, as a loaded one.
    void Remember(const QString &id, const KnownPrice &known);
    // Its outcome is known elsewhere: nothing more is read for it.
    void SetDecided(const QString &id);
    // The site has just answered a bid on it: its price is read at the next turn, as urgently
    // as a launch read, once.
    void ReadSoon(const QString &id);

    struct Read {
        QString id;
        ReadReason reason;
    };
    // The read to send now, if one is due and the site may be asked; it is then in flight
    // until Finished or Failed is called for it.
    std::optional<Read> Next();
    // The page of a read in flight. An unreadable page changes nothing and counts as a failure
    // that names its problem. An ended page without a price and without bids keeps the price
    // read while the auction ran, its start price.
    void Finished(const QString &id, const ItemPageState &state);
    void Failed(const QString &id, const QString &reason);
    bool InFlight() const { return !m_inFlight.isEmpty(); }
    // The first moment at which the spacing lets another request go.
    double MaySendAt() const;

    // Null for an auction whose reads are not planned.
    const KnownPrice *Known(const QString &id) const;
    // Whether the read in the minute before the launch has brought a price.
    bool LaunchReadDone(const QString &id) const;
    // Whether the reads after the end ran out without a result.
    bool OutcomeGivenUp(const QString &id) const;
    bool Decided(const QString &id) const;

    // The last known prices of the planned auctions, one line each: id, stage, price, bids
    // (empty when the page gave none), high bidder, time of the read, currency, separated by
    // tabs. Save writes the file whole and raises
    // FileError; Load raises FileError when the file exists but cannot be read, and passes
    // over the lines it cannot read, failing with a message that names each ("; " between
    // them). Prices loaded for an auction not yet planned wait for its Track.
    QByteArray SaveBytes() const;
    void Save(const QString &fileName = priceschedule::kFileName) const;
    Result<> LoadBytes(const QByteArray &bytes);
    Result<> Load(const QString &fileName);

private:
    struct Watched {
        QString id;
        double end = 0;
        double launch = 0;
        bool decided = false;
        bool launchReadDone = false;
        bool outcomeGivenUp = false;
        bool everRead = false;
        bool soon = false;
        bool hasAttempt = false;
        double lastAttempt = 0;
        KnownPrice known;
    };
    struct Due {
        ReadReason reason;
        double at;
    };
    static std::optional<Due> due(Watched &w, double now);
    static void adopt(Watched &w, const KnownPrice &known, double now);
    Watched *find(const QString &id);
    const Watched *find(const QString &id) const;

    const Clock &m_clock;
    QList<Watched> m_watched;
    QHash<QString, qsizetype> m_index;
    QHash<QString, KnownPrice> m_loaded;
    QString m_inFlight;
    bool m_hasSent = false;
    double m_lastSent = 0;
};
