// The bid agent's countdown, bid confirmation, sign-in and job handling, with a browser
// double in place of the embedded browser and a clock the test sets.
#include "agentjob.h"
#include "agentwindow.h"
#include "bidrun.h"
#include "browserdouble.h"
#include "countdown.h"
#include "datetime.h"
#include "errors.h"
#include "guisupport.h"
#include "jobfiles.h"
#include "journal.h"
#include "numbertext.h"
#include "pageforms.h"
#include "testsupport.h"
#include "zazaza.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

using testsupport::BrowserDouble;
using testsupport::TempWorkDir;

Q_DECLARE_METATYPE(testsupport::BrowserDouble::PageForm)

namespace {

// A fixed afternoon, so that the clock never moves under the test.
const double kBidMoment = EncodeDateTime(2008, 3, 16, 14, 23, 45, 500);

double secondsBefore(double seconds)
{
    return kBidMoment - seconds * kOneSecond;
}

QByteArray bidJob(const QString &description, const QString &bidMoment, const QString &userId,
                  const QString &password, const QString &amount, const QString &auctionId)
{
    jobfiles::BidJob job;
    job.description = description;
    job.bidMoment = bidMoment;
    job.userId = userId;
    job.password = password;
    job.amount = amount;
    job.auctionId = auctionId;
    return jobfiles::ComposeBidJob(job);
}

// The journal's lines so far, as "event|detail".
QStringList journalEvents()
{
    QStringList events;
    for (const journal::Entry &e : journal::ParseLines(testsupport::readFile(journal::kFileName)))
        events.append(e.event + QLatin1Char('|') + e.detail);
    return events;
}

// The job the tests count down with, in a job file for the agent to read when shown.
void writeTelescopeJob(const QString &fileName)
{
    testsupport::writeFile(fileName,
                           bidJob(QStringLiteral("Brass telescope"), FloatToText(kBidMoment),
                                  QStringLiteral("alice"), QStringLiteral("pw"),
                                  QStringLiteral("12.50"), QStringLiteral("123456")));
}

// A job whose bid moment is no number, for the agent to read when shown.
void writeUnreadableJob()
{
    testsupport::writeFile(jobfiles::kJobFile,
                           bidJob(QStringLiteral("Desk lamp"), QStringLiteral("tomorrow"),
                                  QStringLiteral("alice"), QStringLiteral("s3cret"),
                                  QStringLiteral("5"), QStringLiteral("42")));
}

void writeSiteHosts(const QString &base)
{
    testsupport::writeFile(QStringLiteral("windowscorvane.ini"),
                           ("[site]\r\nsearch=" + base + "\r\nitem=" + base + "\r\ntime=" + base
                            + "\r\nbid=" + base + "\r\n")
                               .toUtf8());
}

}  // namespace

class TestAgent : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void agentForm();
    void count_data();
    void count();
    void countdownTicks_data();
    void countdownTicks();
    void bidPageOnTheFirstTickOnly();
    void signIn_data();
    void signIn();
    void sessionExpiredAtTheConfirmation();
    void badBidMoment();
    void bidJobFromFile_data();
    void bidJobFromFile();
    void jobDecision_data();
    void jobDecision();
    void descriptionWithEbayTimeIsABid();
    void passwordLeavesTheDisk();
    void failedProbeAnswersBeforeItsMessage();
    void journalOfABid();
    void signInAtMostThreeTimes();
    void pageThatIsNotTheBidForm();
    void answersAboutTheOldPageAreIgnored();
    void closingByHandAsks();
    void journalLinesWaitForTheDisk();
    void windowSaysItsJob();
    void changeAndCancelAfterTheStart();
    void siteAwayUntilTheEnd();
    void unreadableJobEndsWithItsBox();
    void amountTypedIntoTheField();
    void rehearsal();

private:
    // A window counting down to kBidMoment, started as StartBidJob starts it.
    void startCountdown(TfrmMn &window, const QString &userId = QStringLiteral("alice"),
                        const QString &password = QStringLiteral("secret"));
    // The same, its first tick (which asks for the bid page) that many seconds before the bid.
    void countFrom(TfrmMn &window, double secondsBeforeBid);

    testsupport::MessageRecorder &rec() { return m_env->messages; }
    Environment environment()
    {
        Environment env = m_env->environment();
        env.clock = &m_clock;
        return env;
    }

    std::unique_ptr<testsupport::TestEnvironment> m_env;
    testsupport::ManualClock m_clock;
};

void TestAgent::initTestCase()
{
    frmZazAza = new TfrmZazAza;
    frmZazAza->HttpCli1.pauseMs = 0;
}

void TestAgent::init()
{
    m_env = std::make_unique<testsupport::TestEnvironment>();
    m_clock.now = secondsBefore(600);
}

void TestAgent::cleanupTestCase()
{
    delete frmZazAza;
    frmZazAza = nullptr;
}

void TestAgent::startCountdown(TfrmMn &window, const QString &userId, const QString &password)
{
    const QByteArray job =
        bidJob(QStringLiteral("Brass telescope"), FloatToText(kBidMoment), userId, password,
               QStringLiteral("12.50"), QStringLiteral("123456"));
    window.job = jobfiles::ParseJob(job);
    window.StartBidJob();
}

void TestAgent::countFrom(TfrmMn &window, double secondsBeforeBid)
{
    startCountdown(window);
    m_clock.now = secondsBefore(secondsBeforeBid);
    window.Timer1Timer();
}

// The agent's window as its Designer file lays it out: the fields under their names, the
// hidden ones hidden, an empty caption until a bid job names the auction.
void TestAgent::agentForm()
{
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    QCOMPARE(window.objectName(), QStringLiteral("frmMn"));
    QCOMPARE(window.windowTitle(), QString());
    QCOMPARE(window.size(), QSize(368, 309));
    QCOMPARE(window.pos(), QPoint(0, 250));
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));
    const QList<QPair<QString, QRect>> fields = {
        {"Bid_Amount", QRect(24, 24, 121, 21)},   {"Auction_ID", QRect(184, 24, 121, 21)},
        {"Description", QRect(24, 74, 281, 21)},  {"edtID", QRect(97, 51, 121, 21)},
        {"edtPassword", QRect(24, 113, 121, 21)}, {"edtBidMoment", QRect(224, 51, 121, 21)}};
    for (const auto &[name, geometry] : fields) {
        auto *edit = window.findChild<QLineEdit *>(name);
        QVERIFY2(edit, qPrintable(name));
        QCOMPARE(edit->geometry(), geometry);
        QCOMPARE(edit->isHidden(), name.startsWith("edt"));
    }
    QCOMPARE(window.edtID->text(), QStringLiteral("edtID"));
    QCOMPARE(window.edtPassword->text(), QStringLiteral("Edit1"));
    QCOMPARE(window.edtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(window.findChild<QLabel *>("Label1")->text(), QStringLiteral("Countdown : "));
    QCOMPARE(window.findChild<QLabel *>("lblSecondsToBid")->text(), QStringLiteral("999 seconds"));
    QCOMPARE(window.lblBidAmount->text(), QStringLiteral("Bid_Amount"));
    QCOMPARE(window.lblAuctionID->text(), QStringLiteral("Auction_ID"));
    auto *m = window.findChild<QPlainTextEdit *>("m");
    QVERIFY(m && m->isHidden());
    QCOMPARE(m->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(bro.View()->geometry(), QRect(0, 140, 369, 173));
    QCOMPARE(window.Timer1->interval(), 3000);
    QVERIFY(!window.Timer1->isActive());
    // It opens without taking the keys from the window the user types in, carries the
    // product's icon, and its countdown caption never runs into the seconds.
    QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!window.windowIcon().isNull());
    QVERIFY(window.Label1->geometry().right() < window.lblSecondsToBid->x());
}

void TestAgent::count_data()
{
    QTest::addColumn<double>("secondsBeforeBid");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("confirms");

    QTest::newRow("125.9 s ahead") << 125.9 << 125 << false;
    QTest::newRow("125.9 s behind") << -125.9 << 125 << false;
    QTest::newRow("exactly 4 s ahead") << 4.0 << 4 << false;
    QTest::newRow("3.999 s ahead") << 3.999 << 3 << true;
    QTest::newRow("exactly 3 s behind") << -3.0 << 3 << true;
    QTest::newRow("at the moment") << 0.0 << 0 << true;
    QTest::newRow("a day ahead") << 86400.0 << 86400 << false;
}

void TestAgent::count()
{
    QFETCH(double, secondsBeforeBid);
    QFETCH(int, count);
    QFETCH(bool, confirms);

    const int counted = CountSeconds(kBidMoment, secondsBefore(secondsBeforeBid));
    QCOMPARE(counted, count);
    QCOMPARE(CountConfirms(counted), confirms);
    QCOMPARE(SecondsText(counted), QString::number(count) + QStringLiteral(" seconds"));
}

void TestAgent::countdownTicks_data()
{
    QTest::addColumn<double>("firstTickBefore");  // seconds before the bid moment
    QTest::addColumn<QStringList>("labels");      // after each tick
    QTest::addColumn<int>("confirmingTick");      // -1: never

    QTest::newRow("4 waits, then 1 confirms")
        << 7.0 << QStringList{"7 seconds", "4 seconds", "0 seconds"} << 2;
    QTest::newRow("3.9 confirms") << 6.9 << QStringList{"6 seconds", "0 seconds"} << 1;
    QTest::newRow("first tick already within 3 s") << 2.0 << QStringList{"0 seconds"} << 0;
    QTest::newRow("first tick 2 s after") << -2.0 << QStringList{"0 seconds"} << 0;
    // Started late (the machine slept): the bid goes out as soon as the page is there.
    QTest::newRow("first tick 10 s after") << -10.0 << QStringList{"0 seconds"} << 0;
    QTest::newRow("first tick an hour after") << -3600.0 << QStringList{"0 seconds"} << 0;
}

void TestAgent::countdownTicks()
{
    QFETCH(double, firstTickBefore);
    QFETCH(QStringList, labels);
    QFETCH(int, confirmingTick);

    TempWorkDir dir;
    BrowserDouble bro;
    // The confirmation form is there from the start, so that a confirmation shows up as a
    // submission whenever it runs.
    bro.ShowPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    startCountdown(window);
    QVERIFY(window.Timer1->isActive());
    QCOMPARE(window.Timer1->interval(), 3000);
    QCOMPARE(window.Run()->bidMoment(), kBidMoment);

    for (int tick = 0; tick < labels.size(); ++tick) {
        m_clock.now = secondsBefore(firstTickBefore - 3.0 * tick);
        window.Timer1Timer();
        bro.Settle();
        if (tick == 0)
            bro.CompleteDocument();
        bro.Settle();  // the bid page requested by the first tick has loaded
        QCOMPARE(window.lblSecondsToBid->text(), labels[tick]);
        QCOMPARE(bro.navigations.size(), 1);  // on the first tick, even the confirming one
        const bool confirmed = confirmingTick >= 0 && tick >= confirmingTick;
        QCOMPARE(bro.submissions.size(), confirmed ? 1 : 0);
        QCOMPARE(window.Timer1->isActive(), !confirmed);
    }
    if (confirmingTick >= 0)
        QCOMPARE(bro.submissions.at(0).form, QStringLiteral("PlaceBid"));
}

void TestAgent::bidPageOnTheFirstTickOnly()
{
    TempWorkDir dir;
    writeSiteHosts(QStringLiteral("http://127.0.0.1:8123"));
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    startCountdown(window);
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("12.50"));
    QCOMPARE(window.Run()->countdown(), BidRun::Countdown::NotAsked);

    m_clock.now = secondsBefore(300);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.navigations,
             QStringList{QStringLiteral("http://127.0.0.1:8123/ws/eBayISAPI.dll?maxbid=12.50"
                                        "&MfcISAPICommand=MakeBid&item=123456")});
    QCOMPARE(window.Run()->countdown(), BidRun::Countdown::Counting);
    QCOMPARE(window.lblSecondsToBid->text(), QStringLiteral("300 seconds"));

    // The amount is read when the page is requested, not later.
    window.Bid_Amount->setText(QStringLiteral("99"));
    m_clock.now = secondsBefore(297);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.navigations.size(), 1);

    // The confirming tick comes before the page has loaded: the bid waits for the page and
    // goes out once, when it is there.
    bro.ShowPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    m_clock.now = secondsBefore(1);
    window.Timer1Timer();
    bro.Settle();
    QVERIFY(bro.submissions.isEmpty());
    QVERIFY(!window.Timer1->isActive());
    QCOMPARE(window.lblSecondsToBid->text(), QStringLiteral("0 seconds"));
    bro.CompleteDocument();
    bro.Settle();
    QCOMPARE(bro.submissions.size(), 1);
    QCOMPARE(bro.submissions[0].form, QStringLiteral("PlaceBid"));
    bro.CompleteDocument();
    bro.Settle();  // the site's answer page
    QCOMPARE(bro.submissions.size(), 1);
    QVERIFY(rec().errors.isEmpty());
    QVERIFY(rec().all.isEmpty());
}

void TestAgent::signIn_data()
{
    using Form = BrowserDouble::PageForm;
    using Field = BrowserDouble::PageField;
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<BrowserDouble::PageForm>>("forms");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("submittedForm");  // -1: nothing sent

    const QString title = kSignInTitle;
    const Form signIn = BrowserDouble::SignInForm();
    QTest::newRow("signs in") << title << QList<Form>{signIn} << "alice"
                              << "secret" << 0;
    QTest::newRow("first of two sign-in forms")
        << title << QList<Form>{Form{"Search", {Field{"q"}}}, signIn, signIn} << "alice"
        << "secret" << 1;
    QTest::newRow("empty user id and password") << title << QList<Form>{signIn} << ""
                                                << "" << 0;
    QTest::newRow("no password field")
        << title << QList<Form>{Form{"SignInForm", {Field{"userid"}}}} << "alice"
        << "secret" << -1;
    QTest::newRow("no user id field")
        << title << QList<Form>{Form{"SignInForm", {Field{"pass"}}}} << "alice"
        << "secret" << -1;
    QTest::newRow("password is no text input")
        << title << QList<Form>{Form{"SignInForm", {Field{"userid"}, Field{"pass", false}}}}
        << "alice"
        << "secret" << -1;
    QTest::newRow("sign-in form is no form")
        << title << QList<Form>{Form{"SignInForm", {Field{"userid"}, Field{"pass"}}, false}}
        << "alice"
        << "secret" << -1;
    QTest::newRow("no sign-in form") << title << QList<Form>{BrowserDouble::BidForm()} << "alice"
                                     << "secret" << -1;
    QTest::newRow("title in other letter case")
        << "Sign In or Register to Continue" << QList<Form>{signIn} << "alice"
        << "secret" << -1;
    QTest::newRow("title with a trailing blank")
        << "Sign in or register to continue " << QList<Form>{signIn} << "alice"
        << "secret" << -1;
    QTest::newRow("another page") << "Review and confirm your bid" << QList<Form>{signIn} << "alice"
                                  << "secret" << -1;
}

void TestAgent::signIn()
{
    QFETCH(QString, title);
    QFETCH(QList<BrowserDouble::PageForm>, forms);
    QFETCH(QString, userId);
    QFETCH(QString, password);
    QFETCH(int, submittedForm);

    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    startCountdown(window, userId, password);
    bro.LoadPage(title, forms);

    if (submittedForm < 0) {
        QVERIFY(bro.submissions.isEmpty());
        QVERIFY(bro.valuesSet.isEmpty());
        // Loading is stopped only for the sign-in page itself.
        QCOMPARE(bro.stops, title == kSignInTitle ? 1 : 0);
    } else {
        QCOMPARE(bro.stops, 1);
        QCOMPARE(bro.submissions.size(), 1);
        QCOMPARE(bro.submissions[0].formIndex, submittedForm);
        QCOMPARE(bro.submissions[0].values.value(QStringLiteral("userid")), userId);
        QCOMPARE(bro.submissions[0].values.value(QStringLiteral("pass")), password);
        QCOMPARE(bro.valuesSet.size(), 2);

        // A second completion of the same page (a frame, then the page) signs in again.
        bro.CompleteDocument();
        bro.Settle();
        QCOMPARE(bro.submissions.size(), 2);
    }
    QVERIFY(rec().all.isEmpty());
    QVERIFY(rec().errors.isEmpty());
}

// The site answers the confirmation with its sign-in page (the session ran out): the agent
// signs in, and when the bid form is back the bid goes out again; only a page that is
// neither is the site's answer.
void TestAgent::sessionExpiredAtTheConfirmation()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    countFrom(window, 30);
    bro.Settle();
    bro.LoadPage(kSignInTitle, {BrowserDouble::SignInForm()});
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    m_clock.now = secondsBefore(3);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.submissions.size(), 2);
    QCOMPARE(bro.submissions[1].form, QStringLiteral("PlaceBid"));

    m_clock.now = secondsBefore(2);
    bro.LoadPage(kSignInTitle, {BrowserDouble::SignInForm(), BrowserDouble::BidForm()});
    QCOMPARE(bro.submissions.size(), 3);
    QCOMPARE(bro.submissions[2].form, QStringLiteral("SignInForm"));
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    QCOMPARE(bro.submissions.size(), 4);
    QCOMPARE(bro.submissions[3].form, QStringLiteral("PlaceBid"));
    bro.LoadPage(QStringLiteral("Bid confirmed"));
    QCOMPARE(journalEvents(),
             (QStringList{"started|BID.TDL", "signed-in|",
                          "page-loaded|Review and confirm your bid", "confirmed|3.000",
                          "signed-in|", "confirmed|2.000", "answered|Bid confirmed"}));
    QVERIFY(!window.Timer1->isActive());
    QCOMPARE(window.lblSecondsToBid->text(), QStringLiteral("0 seconds"));
}

// A job that cannot be read: its error shows without waiting for a click, the journal says
// why (without the password), and the agent ends by itself.
void TestAgent::badBidMoment()
{
    TempWorkDir dir;
    writeUnreadableJob();
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.unreadableJobCloseMs = 50;
    window.show();  // reads the job
    QTRY_COMPARE(rec().notices.size(), 1);
    QVERIFY2(rec().notices[0].contains(QStringLiteral("tomorrow")), qPrintable(rec().notices[0]));
    QVERIFY(rec().errors.isEmpty());
    QVERIFY(!window.Timer1->isActive());
    QCOMPARE(window.Description->text(), QStringLiteral("Desk lamp"));
    QCOMPARE(window.Auction_ID->text(), QStringLiteral("42"));
    QVERIFY(bro.navigations.isEmpty());
    QVERIFY(!QFile::exists(jobfiles::kAckFile));
    QCOMPARE(journalEvents(),
             (QStringList{"started|BID.TDL", "failed|The bid moment 'tomorrow' is not a number."}));
    QVERIFY(!testsupport::readFile(journal::kFileName).contains("s3cret"));
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(rec().notices.size(), 1);
}

void TestAgent::bidJobFromFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("password");

    const QByteArray crlf =
        bidJob(QStringLiteral("Fountain pen"), FloatToText(kBidMoment), QStringLiteral("alice"),
               QStringLiteral("secret"), QStringLiteral("12.50"), QStringLiteral("123456"));
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QTest::newRow("CR LF") << crlf << "secret";
    QTest::newRow("LF only") << lf << "secret";
    QTest::newRow("empty password")
        << bidJob(QStringLiteral("Fountain pen"), FloatToText(kBidMoment), QStringLiteral("alice"),
                  QString(), QStringLiteral("12.50"), QStringLiteral("123456"))
        << "";
}

void TestAgent::bidJobFromFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, password);

    TempWorkDir dir;
    testsupport::writeFile(jobfiles::kJobFile, file);
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    QCOMPARE(window.windowTitle(), QString());
    window.FormShow();

    QCOMPARE(window.windowTitle(), QStringLiteral("Fountain pen"));
    QCOMPARE(window.Description->text(), QStringLiteral("Fountain pen"));
    QCOMPARE(window.edtBidMoment->text(), FloatToText(kBidMoment));
    QCOMPARE(window.edtID->text(), QStringLiteral("alice"));
    QCOMPARE(window.edtPassword->text(), password);
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("12.50"));
    QCOMPARE(window.Auction_ID->text(), QStringLiteral("123456"));
    QCOMPARE(window.lblBidAmount->text(), QStringLiteral("Bid Amount"));
    QCOMPARE(window.lblAuctionID->text(), QStringLiteral("Auction ID"));
    QCOMPARE(window.Run()->bidMoment(), kBidMoment);
    QVERIFY(window.Timer1->isActive());
    QVERIFY(bro.navigations.isEmpty());  // the first tick requests the page
    QVERIFY(!QFile::exists(jobfiles::kAckFile));
    QVERIFY(rec().errors.isEmpty());
    QVERIFY(rec().all.isEmpty());
}

void TestAgent::jobDecision_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("timeProbe");

    QTest::newRow("no job file") << false << QByteArray() << true;
    QTest::newRow("time probe") << true << QByteArray("--eBayTime--") << true;
    QTest::newRow("bid job") << true << QByteArray("--autoBid--\r\nLamp\r\n1.5") << false;
    QTest::newRow("eBayTime in the description")
        << true << QByteArray("--autoBid--\r\nMy eBayTime clock\r\n1.5") << false;
    QTest::newRow("other letter case") << true << QByteArray("--ebaytime--") << false;
    QTest::newRow("empty job file") << true << QByteArray() << false;
}

void TestAgent::jobDecision()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, file);
    QFETCH(bool, timeProbe);

    TempWorkDir dir;
    if (present)
        testsupport::writeFile(jobfiles::kJobFile, file);
    const jobfiles::Job job = LoadAgentJob(jobfiles::kJobFile);
    QCOMPARE(job.timeProbe, timeProbe);
    QCOMPARE(job.text, QString::fromUtf8(file));
}

void TestAgent::descriptionWithEbayTimeIsABid()
{
    TempWorkDir dir;
    const QByteArray job = bidJob(QStringLiteral("Vintage eBayTime clock"), FloatToText(kBidMoment),
                                  QStringLiteral("alice"), QStringLiteral("secret"),
                                  QStringLiteral("12.50"), QStringLiteral("123456"));
    testsupport::writeFile(jobfiles::kJobFile, job);
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.FormShow();
    QVERIFY(window.Timer1->isActive());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vintage eBayTime clock"));
    QVERIFY(!QFile::exists(jobfiles::kAckFile));
    QVERIFY(rec().all.isEmpty());
}

// The password does not stay on disk once read: a job file of the agent's own goes, the
// shared one loses the password's line only.
void TestAgent::passwordLeavesTheDisk()
{
    TempWorkDir dir;
    const QByteArray job =
        bidJob(QStringLiteral("Lamp"), FloatToText(kBidMoment), QStringLiteral("alice"),
               QStringLiteral("s3cret"), QStringLiteral("12.50"), QStringLiteral("123456"));
    testsupport::writeFile(QStringLiteral("BID-123456-1.TDL"), job);
    const jobfiles::Job own = LoadAgentJob(QStringLiteral("BID-123456-1.TDL"));
    QCOMPARE(own.bid.password, QStringLiteral("s3cret"));
    QVERIFY(!QFile::exists(QStringLiteral("BID-123456-1.TDL")));

    testsupport::writeFile(jobfiles::kJobFile, job);
    const jobfiles::Job shared = LoadAgentJob(jobfiles::kJobFile);
    QCOMPARE(shared.bid.password, QStringLiteral("s3cret"));
    QCOMPARE(testsupport::readFile(jobfiles::kJobFile), jobfiles::WithoutPassword(job));
    QVERIFY(!testsupport::readFile(jobfiles::kJobFile).contains("s3cret"));
}

// A probe that cannot reach the site answers the tracker first, then tells the user.
void TestAgent::failedProbeAnswersBeforeItsMessage()
{
    TempWorkDir dir;
    writeSiteHosts(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::unusedPort()));
    testsupport::writeFile(jobfiles::kJobFile, jobfiles::ComposeTimeProbeJob());
    struct AnswerAtNotice : testsupport::MessageRecorder {
        QByteArray answer;
        QWidget *Notice(const QString &text) override
        {
            answer = testsupport::readFile(jobfiles::kAckFile);
            return MessageRecorder::Notice(text);
        }
    } recorder;
    Environment env = environment();
    env.messages = &recorder;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, env);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    QCOMPARE(recorder.notices, QStringList{TfrmMn::kSiteUnreachable});
    QCOMPARE(recorder.answer, QByteArray("--eBayTime--"));
    QVERIFY(recorder.errors.isEmpty());

    // Nobody there to close the message: the agent ends by itself, its message with it.
    env.messages = &BoxMessages::instance();
    TfrmMn unattended(&bro, jobfiles::kJobFile, env);
    unattended.probeMessageTimeoutMs = 200;
    unattended.show();
    auto messageShown = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](QWidget *w) {
            return qobject_cast<QMessageBox *>(w) && w->isVisible();
        });
    };
    QTRY_VERIFY(messageShown());
    QTRY_VERIFY_WITH_TIMEOUT(!unattended.isVisible(), 10000);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible());
}

// One bid's road in the journal: started, the page, the confirmation with the seconds before
// the bid moment, the site's answer; then the agent closes by itself.
void TestAgent::journalOfABid()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, QStringLiteral("BID-123456-1.TDL"), environment());
    window.closeDelayMs = 50;
    window.show();
    countFrom(window, 30);
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    m_clock.now = secondsBefore(2.5);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.submissions.size(), 1);
    bro.LoadPage(QStringLiteral("Bid confirmed"));
    QCOMPARE(journalEvents(),
             (QStringList{"started|BID-123456-1.TDL", "page-loaded|Review and confirm your bid",
                          "confirmed|2.500", "answered|Bid confirmed"}));
    const journal::Entry first =
        journal::ParseLines(testsupport::readFile(journal::kFileName)).first();
    QCOMPARE(first.auctionId, QStringLiteral("123456"));
    QCOMPARE(first.amount, QStringLiteral("12.50"));
    QVERIFY(window.finished());
    QTRY_VERIFY(!window.isVisible());
}

// A site that keeps asking for the sign-in gets three, then the agent stops: more would get
// the account locked, and no bid goes out.
void TestAgent::signInAtMostThreeTimes()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    countFrom(window, 30);
    bro.ShowPage(kSignInTitle, {BrowserDouble::SignInForm()});
    for (int i = 0; i < 6; ++i) {
        bro.CompleteDocument();
        bro.Settle();
    }
    QCOMPARE(bro.submissions.size(), TfrmMn::kMaxSignIns);
    QCOMPARE(journalEvents().last(), QStringLiteral("sign-in-refused|3 sign-ins not accepted"));
    QVERIFY(window.finished());
    QCOMPARE(window.Label1->text(), QStringLiteral("Given up: 3 sign-ins not accepted"));
    QVERIFY(!window.Timer1->isActive());
    m_clock.now = secondsBefore(1);
    window.Timer1Timer();
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    QCOMPARE(bro.submissions.size(), TfrmMn::kMaxSignIns);

    // One that is accepted is written down as such.
    TempWorkDir other;
    BrowserDouble bro2;
    TfrmMn window2(&bro2, jobfiles::kJobFile, environment());
    countFrom(window2, 30);
    bro2.LoadPage(kSignInTitle, {BrowserDouble::SignInForm()});
    bro2.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    QCOMPARE(journalEvents(), (QStringList{"started|BID.TDL", "signed-in|",
                                           "page-loaded|Review and confirm your bid"}));
}

// A page that is not the bid form ("Item not found", a busy server) does not end the snipe:
// 5 s without a new page and the bid page is asked for again, three times, then it fails.
void TestAgent::pageThatIsNotTheBidForm()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    countFrom(window, 300);
    for (int request = 1; request <= 4; ++request) {
        bro.LoadPage(QStringLiteral("Item not found"));
        QCOMPARE(bro.navigations.size(), request);
        QVERIFY(!window.finished());
        m_clock.now += 4 * kOneSecond;
        window.EverySecond();
        QCOMPARE(bro.navigations.size(), request);
        m_clock.now += 1 * kOneSecond;
        window.EverySecond();
    }
    QCOMPARE(bro.navigations.size(), 4);
    QCOMPARE(journalEvents(), (QStringList{"started|BID.TDL", "failed|Item not found"}));
    QVERIFY(window.finished());
    QVERIFY(!window.Timer1->isActive());
}

// A change of amount while the answers about the page shown are still coming: they are about
// the old page, and the confirmation waits for the page with the new amount.
void TestAgent::answersAboutTheOldPageAreIgnored()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, QStringLiteral("BID-123456-1.TDL"), environment());
    countFrom(window, 30);
    bro.ShowPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    bro.CompleteDocument();  // its title and forms are being asked for
    testsupport::writeFile(QStringLiteral("BID-123456-1.CHG"), "25");
    window.EverySecond();
    m_clock.now = secondsBefore(2);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.navigations.size(), 2);
    QVERIFY(bro.submissions.isEmpty());
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    QCOMPARE(bro.submissions.size(), 1);
    QCOMPARE(journalEvents().last(), QStringLiteral("confirmed|2.000"));
    const journal::Entry last =
        journal::ParseLines(testsupport::readFile(journal::kFileName)).last();
    QCOMPARE(last.amount, QStringLiteral("25"));
}

// Closing a counting agent by hand asks first, without a modal loop: No keeps it counting,
// Yes calls the snipe off in the journal (so that nobody starts it again) and closes.
void TestAgent::closingByHandAsks()
{
    TempWorkDir dir;
    BrowserDouble bro;
    writeTelescopeJob(jobfiles::kJobFile);
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.show();  // reads the job
    QTRY_VERIFY(window.Run());
    m_clock.now = secondsBefore(300);
    window.Timer1Timer();
    for (const bool yes : {false, true}) {
        QVERIFY(!window.close());
        QMessageBox *question = window.CallOffQuestion();
        QVERIFY(question);
        QCOMPARE(question->text(), QStringLiteral("Call off the snipe of Brass telescope?"));
        // Titled like every box, and a stray Enter keeps the snipe.
        QCOMPARE(question->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
        QVERIFY(window.Timer1->isActive());  // counting on while the question waits
        question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        QTRY_VERIFY(!window.CallOffQuestion());
        QCOMPARE(window.isVisible(), !yes);
        QCOMPARE(window.finished(), yes);
    }
    QCOMPARE(journalEvents(), (QStringList{"started|BID.TDL", "cancelled|"}));
}

// A journal that cannot be written (here a folder in its place): the lines wait with the
// agent, which does not end; once the journal can be written they all go in, in order, and
// only then does the agent close.
void TestAgent::journalLinesWaitForTheDisk()
{
    TempWorkDir dir;
    QVERIFY(QDir().mkdir(journal::kFileName));
    writeTelescopeJob(QStringLiteral("BID-123456-1.TDL"));
    BrowserDouble bro;
    TfrmMn window(&bro, QStringLiteral("BID-123456-1.TDL"), environment());
    window.closeDelayMs = 0;
    window.show();  // reads the job
    QTRY_VERIFY(window.Run());
    testsupport::writeFile(QStringLiteral("BID-123456-1.CHG"), "0");
    window.EverySecond();
    QVERIFY(window.finished());
    QCoreApplication::processEvents();
    QVERIFY(window.isVisible());
    QVERIFY(QDir().rmdir(journal::kFileName));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    QCOMPARE(journalEvents(), (QStringList{"started|BID-123456-1.TDL", "cancelled|"}));
}

// The window says what its job is: a probe measures the site's clock, a rehearsal rehearses.
void TestAgent::windowSaysItsJob()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.rehearsal = true;
    startCountdown(window);
    QCOMPARE(window.Label1->text(), QStringLiteral("Rehearsing: no bid is sent"));
    QVERIFY(window.lblSecondsToBid->isHidden());

    writeSiteHosts(QStringLiteral("http://127.0.0.1:%1").arg(testsupport::unusedPort()));
    testsupport::writeFile(jobfiles::kJobFile, jobfiles::ComposeTimeProbeJob());
    TfrmMn probe(&bro, jobfiles::kJobFile, environment());
    probe.FormShow();
    QCOMPARE(probe.Label1->text(), QStringLiteral("Measuring the site's clock"));
    QVERIFY(probe.lblSecondsToBid->isHidden());
}

// A new amount from the tracker reopens the bid page with it; amount 0 calls the snipe off.
void TestAgent::changeAndCancelAfterTheStart()
{
    TempWorkDir dir;
    writeSiteHosts(QStringLiteral("http://127.0.0.1:8123"));
    BrowserDouble bro;
    TfrmMn window(&bro, QStringLiteral("BID-123456-1.TDL"), environment());
    countFrom(window, 60);
    testsupport::writeFile(QStringLiteral("BID-123456-1.CHG"), "25");
    window.EverySecond();
    QVERIFY(!QFile::exists(QStringLiteral("BID-123456-1.CHG")));
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("25"));
    QCOMPARE(bro.navigations.size(), 2);
    QVERIFY(bro.navigations.last().contains(QStringLiteral("maxbid=25&")));

    testsupport::writeFile(QStringLiteral("BID-123456-1.CHG"), "0");
    window.EverySecond();
    QCOMPARE(window.Run()->outcome(), BidRun::Outcome::Cancelled);
    QCOMPARE(journalEvents().last(), QStringLiteral("cancelled|"));
    bro.ShowPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    bro.CompleteDocument();
    m_clock.now = secondsBefore(1);
    window.Timer1Timer();
    bro.Settle();
    QVERIFY(bro.submissions.isEmpty());
}

// A site that cannot be reached: the browser's own error page is no page of the site's, the
// site is asked again and again, and only after the auction's end does the agent give up; its
// window then says why, its countdown stopped, and it closes.
void TestAgent::siteAwayUntilTheEnd()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.closeDelayMs = 50;
    window.show();
    countFrom(window, 300);
    for (int request = 1; request <= 6; ++request) {
        QCOMPARE(bro.navigations.size(), request);
        bro.FailLoad(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        m_clock.now += 10 * kOneSecond;
        window.EverySecond();
    }
    QVERIFY(!window.finished());
    QCOMPARE(journalEvents(), (QStringList{"started|BID.TDL", "unreachable|connection refused"}));
    QVERIFY(window.Timer1->isActive());

    m_clock.now = secondsBefore(-TfrmMn::kGiveUpSeconds - 1);
    window.EverySecond();
    QCOMPARE(journalEvents().last(),
             QStringLiteral("failed|the site could not be reached for 421 s (connection refused)"));
    QVERIFY(!window.Timer1->isActive());
    QVERIFY(window.lblSecondsToBid->isHidden());
    QVERIFY2(window.Label1->text().startsWith(QStringLiteral("Given up: the site could not")),
             qPrintable(window.Label1->text()));
    QCOMPARE(
        window.Label1->toolTip(),
        QStringLiteral("Given up: the site could not be reached for 421 s (connection refused)"));
    QVERIFY(window.Label1->geometry().right() < window.width());
    QTRY_VERIFY(!window.isVisible());
}

// A job that cannot be read, with the real message boxes: the agent ends when its time is up,
// and the box it showed goes with it (a box left standing would keep the program running).
void TestAgent::unreadableJobEndsWithItsBox()
{
    TempWorkDir dir;
    writeUnreadableJob();
    Environment env = environment();
    env.messages = &BoxMessages::instance();
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, env);
    window.unreadableJobCloseMs = 300;
    QSignalSpy closed(&window, &TfrmMn::closed);
    window.show();
    auto visibleBoxes = [] {
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                boxes.append(box);
        }
        return boxes;
    };
    QTRY_COMPARE(visibleBoxes().size(), 1);
    QVERIFY(!visibleBoxes().first()->isModal());
    QVERIFY(visibleBoxes().first()->text().contains(QStringLiteral("tomorrow")));
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY(visibleBoxes().isEmpty());
}

// The amount typed into the agent's own field is a change of amount, as one from the tracker,
// up to 10 s before the bid moment; the field always shows what will be bid.
void TestAgent::amountTypedIntoTheField()
{
    TempWorkDir dir;
    writeSiteHosts(QStringLiteral("http://127.0.0.1:8123"));
    BrowserDouble bro;
    TfrmMn window(&bro, QStringLiteral("BID-123456-1.TDL"), environment());
    countFrom(window, 60);
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    auto type = [&](const QString &text) {
        window.Bid_Amount->clear();
        QTest::keyClicks(window.Bid_Amount, text);
        QTest::keyClick(window.Bid_Amount, Qt::Key_Return);
        bro.Settle();
    };
    type(QStringLiteral("20"));
    QCOMPARE(bro.navigations.size(), 2);
    QVERIFY(bro.navigations.last().contains(QStringLiteral("maxbid=20&")));
    QCOMPARE(window.Run()->amount(), QStringLiteral("20"));
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("20"));

    type(QStringLiteral("twenty"));  // not an amount: the field shows the one that counts
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("20"));
    QCOMPARE(bro.navigations.size(), 2);

    m_clock.now = secondsBefore(9.5);  // too late for a change
    type(QStringLiteral("30"));
    QCOMPARE(window.Bid_Amount->text(), QStringLiteral("20"));
    QCOMPARE(bro.navigations.size(), 2);

    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    m_clock.now = secondsBefore(2);
    window.Timer1Timer();
    bro.Settle();
    QCOMPARE(bro.submissions.size(), 1);
    const journal::Entry last =
        journal::ParseLines(testsupport::readFile(journal::kFileName)).last();
    QCOMPARE(last.event, QStringLiteral("confirmed"));
    QCOMPARE(last.amount, QStringLiteral("20"));
}

// A rehearsal asks for the bid page at once, signs in, finds the bid form and says so; it
// never confirms, whatever the clock says.
void TestAgent::rehearsal()
{
    TempWorkDir dir;
    BrowserDouble bro;
    TfrmMn window(&bro, jobfiles::kJobFile, environment());
    window.rehearsal = true;
    startCountdown(window);
    QCOMPARE(bro.navigations.size(), 1);
    QVERIFY(!window.Timer1->isActive());
    bro.LoadPage(kSignInTitle, {BrowserDouble::SignInForm()});
    bro.LoadPage(QStringLiteral("Review and confirm your bid"), {BrowserDouble::BidForm()});
    QCOMPARE(journalEvents(), (QStringList{"started|rehearsal: BID.TDL", "signed-in|rehearsal:",
                                           "page-loaded|rehearsal: Review and confirm your bid",
                                           "rehearsed|rehearsal: Review and confirm your bid"}));
    QCOMPARE(bro.submissions.size(), 1);  // the sign-in, not the bid
    QVERIFY(window.finished());
}

QTEST_MAIN(TestAgent)
#include "tst_agent.moc"
