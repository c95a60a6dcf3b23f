#pragma once
// Starts the practice-site program on a free port for a test and talks to its
// control pages.
#include "testsupport.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <functional>

class QNetworkAccessManager;

namespace testsupport {

// One line of the site's /admin/log.
struct SiteRecord {
    QString kind;      // "signin", "bid" (through the pages) or "rival" (placed by the site)
    QString item;      // bid only
    QString amount;    // bid only, as sent
    QString outcome;   // bid only: "high", "outbid", "too-low" or "ended"
    QString bidder;    // bid only: the signed-in user id or the rival's name
    QString userId;    // signin only
    QString siteTime;  // "yyyy-MM-dd hh:mm:ss.zzz" on the site clock
    qint64 localEpochMs = 0;
    double secondsBeforeEnd = 0;  // bid only; positive = before the end
};

// What an auction is created with; amounts as the site reads them ("12.50").
struct AuctionTerms {
    struct Rival {
        QString maximum;
        double secondsBeforeEnd = 0;
    };
    QString start;    // 1.00 when empty
    QString reserve;  // none when empty
    QList<Rival> rivals;
    QString itemPage;  // the item page's layout: the site's own when empty
    QString currency;  // how its amounts are written ("usd", "eur", ...): the layout's own
};

class PracticeSiteProcess {
public:
    PracticeSiteProcess();
    ~PracticeSiteProcess();
    PracticeSiteProcess(const PracticeSiteProcess &) = delete;
    PracticeSiteProcess &operator=(const PracticeSiteProcess &) = delete;

    // Starts it with --port 0 plus extraArgs; true once it is listening.
    bool start(const QStringList &extraArgs = {});
    // The same, with the site's clock shown in this machine's zone: the moments the programs
    // compute are local wall-clock time, so offsets come out as the clocks' difference alone.
    bool startInLocalZone(const QStringList &extraArgs = {});
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // Raw GET of baseUrl() + pathAndQuery; redirects are not followed.
    // status gets the HTTP status, or 0 when there was no answer.
    QByteArray get(const QString &pathAndQuery, int *status = nullptr, int timeoutMs = 10000) const;

    QString createAuction(const QString &title,
                          double endsInSeconds);  // item number, empty on failure
    QString createAuction(const QString &title, double endsInSeconds, const AuctionTerms &terms);
    // A rival's maximum bid placed now; the site's outcome word ("high", ...), empty on failure.
    QString placeRivalBid(const QString &item, const QString &maximum,
                          const QString &bidder = QStringLiteral("rival"));
    void setOffset(double seconds);
    QList<SiteRecord> records() const;

    // Starts a GET of baseUrl() + pathAndQuery through nam and returns at once; done is called
    // later from the event loop with the body, the moment on clock just before the request was
    // handed to nam, and the moment its answer began to arrive. ok is false without an answer.
    using TimedDone =
        std::function<void(bool ok, const QByteArray &body, double sent, double received)>;
    void getTimed(QNetworkAccessManager &nam, const QString &pathAndQuery,
                  const std::function<double()> &clock, const TimedDone &done) const;
    QByteArray requestLog() const;  // /admin/requests

    // Everything the site wrote to stderr so far (its log lines).
    QByteArray stderrOutput() const;

    // Points the programs' four site addresses at this server in an INI file.
    void writeHostOverrides(const QString &iniPath) const;

private:
    QProcess m_process;
    QTemporaryFile m_stderrFile;
    quint16 m_port = 0;
};

// A test's working folder with the practice site in it: the site listening in the local zone,
// its hosts in the folder's settings file, and every agent started in the folder ended with the
// test.
struct SiteFolder {
    TempWorkDir dir;
    ProcessReaper reaper{dir.path(), QStringLiteral("kestrin")};
    PracticeSiteProcess site;
    // True once the site listens; by default with the account "alice", password "pw".
    bool start(const QStringList &siteArgs = {QStringLiteral("--user"), QStringLiteral("alice"),
                                              QStringLiteral("--password"), QStringLiteral("pw")});
};

}  // namespace testsupport
