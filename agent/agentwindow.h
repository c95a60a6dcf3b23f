#pragma once
// The bid agent's one window: it reads the job when first shown, then either measures the
// site's clock and reports the offset, or runs the bid (a BidRun) in its embedded browser: it
// passes the browser's events and the clock's ticks to the run and does what the run answers.
#include "bidrun.h"
#include "environment.h"
#include "jobfiles.h"
#include "journal.h"
#include "ui_agentwindow.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

class Browser;
class QTimer;

class TfrmMn : public QWidget, public Ui::TfrmMn {
    Q_OBJECT
public:
    // Without a browser the window makes its own WebBrowser. jobFile is the job file it was
    // started for.
    explicit TfrmMn(Browser *browser = nullptr, const QString &jobFile = jobfiles::kJobFile,
                    const Environment &environment = Environment(), QWidget *parent = nullptr);
    ~TfrmMn() override;

    Browser *bro;
    QTimer *Timer1;

    // The job as read from the job file, once.
    jobfiles::Job job;
    // A rehearsal does everything but the confirmation: the bid page with the amount, the
    // sign-in, a look for the bid form; then it writes how that went and ends.
    bool rehearsal = false;
    // After a failed probe the agent ends by itself when nobody closes its message.
    int probeMessageTimeoutMs = 60000;
    // How long a finished agent stays open, so that a person watching sees the site's answer.
    int closeDelayMs = 30000;
    // How long an agent whose job cannot be read shows why before it ends.
    int unreadableJobCloseMs = 60000;
    static constexpr int kGiveUpSeconds = BidRun::kGiveUpSeconds;
    static constexpr int kMaxSignIns = BidRun::kMaxSignIns;

    // The job's entry point, run once when the window is first shown.
    void FormShow();
    void StartBidJob();
    void Timer1Timer();
    void SubmitBidForm();
    void broDocumentComplete();
    void CheckSignInPage();
    void SignIn();
    // Once a second: the journal's waiting lines, a new amount from the tracker, time limits.
    void EverySecond();

    // One line of the bid journal for this auction and amount.
    void Record(const QString &event, const QString &detail = QString());
    // The user has typed an amount into Bid_Amount: a change of amount for the run.
    void BidAmountEdited();

    // The bid run, once a bid job has started.
    const BidRun *Run() const { return m_run.get(); }
    bool finished() const { return m_run && m_run->finished(); }
    // The question a close by hand asks while the snipe runs, while it is open.
    QMessageBox *CallOffQuestion() const { return m_callOff; }

    static const QString kSiteUnreachable;

signals:
    // The window has closed: the agent's work is over, whatever boxes still stand.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RunTimeProbe();
    void guarded(const std::function<void()> &body);
    void FinishTimeProbe(const QString &answer, bool measured);
    void Perform(const BidRun::Actions &actions);
    void CloseWhenWritten();
    // The countdown stops and the window says how the run ended, when it did not bid.
    void ShowEnd();
    // A box without a modal loop that goes with the window.
    void Notice(const QString &text);
    QString BidPageAddress() const;

    Environment m_env;
    QString m_jobFile;
    QTimer *m_everySecond;
    bool m_shownOnce = false;
    std::unique_ptr<BidRun> m_run;
    // The number of the navigation the browser is on, as the run numbered it.
    int m_navigation = 0;
    journal::Writer m_journal;
    bool m_closing = false;  // the agent closes by itself: no question
    double m_closeBy = -1;   // lines still waiting are given up at this moment
    QPointer<QMessageBox> m_callOff;
    QList<QPointer<QWidget>> m_boxes;
};

// The agent's main window.
extern TfrmMn *frmMn;
