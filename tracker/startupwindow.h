#pragma once
// The start-up window: while it is shown, its timer measures the clock offset through the
// bid agent, one step a tick, then shows the main window and closes itself.
#include "environment.h"

#include <QWidget>

class QLabel;
class QTimer;
class TfrmMn;

// The steps of the measurement; the state only ever grows, so it runs once per run.
enum class StartupState { WriteProbeJob = 1, WaitForAck = 2, ReadAck = 3, ShowMain = 4 };

class TfrmCorvaneSplsh : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCorvaneSplsh(TfrmMn *mainWindow, const Environment &environment = Environment(),
                              QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *lblStatus;
    QTimer *Timer1;
    StartupState state() const { return m_state; }
    // An agent that has not answered by then will not: the measurement counts as failed.
    int probeTimeoutMs = 60000;

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormClose();

    void ProbeFailed();

    TfrmMn *m_main;
    Environment m_env;
    StartupState m_state = StartupState::WriteProbeJob;
    double m_agentStarted = 0;  // on the clock
    bool m_writeFailureTold = false;
};

extern TfrmCorvaneSplsh *frmCorvaneSplsh;

// The texts that the start-up window shows when the measurement fails.
inline const QString kSyncFailedMessage = QStringLiteral(
    "Program restart required.  Could not reach eBay site.  Verify you are not behind a "
    "firewall and connected to the Internet. Message ID 54135.");
