#pragma once
// The bid agent's one window: it reads the job when first shown, then either measures the
// site's clock and reports the offset, or counts down to the bid moment and confirms the
// bid in its embedded browser, signing in whenever the site asks.
#include "environment.h"
#include "jobfiles.h"
#include "ui_agentwindow.h"

#include <QWidget>

class Browser;
class QTimer;

class TfrmMn : public QWidget, public Ui::TfrmMn {
    Q_OBJECT
public:
    // Without a browser the window makes its own WebBrowser. jobFile is the job file it was
    // started for.
    explicit TfrmMn(Browser *browser = nullptr, const QString &jobFile = jobfiles::kJobFile,
                    const Environment &environment = Environment(), QWidget *parent = nullptr);

    Browser *bro;
    QTimer *Timer1;

    double bidMoment = 0;
    bool firstTick = true;
    // The job as read from the job file, once.
    jobfiles::Job job;
    // A document other than the sign-in page has loaded since the bid page was requested.
    bool pageLoaded = false;
    // The bid moment has come (or passed): the confirmation goes out as soon as the page is
    // there, once.
    bool confirmDue = false;
    bool confirmed = false;
    // The site has answered the confirmation, or the snipe has ended another way (failed,
    // called off, sign-in refused): the agent does nothing more and closes soon.
    bool finished = false;
    bool cancelled = false;
    // Sign-ins sent so far; a site that still asks after the last one refuses the account.
    int signIns = 0;
    static constexpr int kMaxSignIns = 3;
    // A rehearsal does everything but the confirmation: the bid page with the amount, the
    // sign-in, a look for the bid form; then it writes how that went and ends.
    bool rehearsal = false;
    // After a failed probe the agent ends by itself when nobody closes its message.
    int probeMessageTimeoutMs = 60000;
    // How long a finished agent stays open, so that a person watching sees the site's answer.
    int closeDelayMs = 30000;
    // An agent without an answer this long after its bid moment gives up and closes.
    static constexpr int kGiveUpSeconds = 120;

    // The job's entry point, run once when the window is first shown.
    void FormShow();
    void StartBidJob();
    void Timer1Timer();
    void SubmitBidForm();
    void broDocumentComplete();
    void CheckSignInPage();
    void SignIn();
    // Once a second while a bid job runs: a new amount from the tracker, and the time limit.
    void WatchTick();

    // One line of the bid journal for this auction and amount.
    void Record(const QString &event, const QString &detail = QString());

    static const QString kSiteUnreachable;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RunTimeProbe();
    void guarded(const std::function<void()> &body);
    void FinishTimeProbe(const QString &answer, bool measured);
    void ConfirmWhenPageLoaded();
    void PageLoaded(const QString &title);
    void ApplyChange(const QString &amount);
    void Finish(int closeAfterMs);
    QString BidPageAddress() const;

    Environment m_env;
    QString m_jobFile;
    QTimer *m_watch;
    double m_started = 0;  // when the bid job began, on the clock
    bool m_shownOnce = false;
    bool m_signInSent = false;    // the answer to a sign-in is awaited
    bool m_pageRecorded = false;  // "page-loaded" written for the page now requested
};

// The agent's main window.
extern TfrmMn *frmMn;
