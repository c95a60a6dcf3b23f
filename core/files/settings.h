#pragma once
// Names of the settings file and its keys, and the auction site's addresses.
#include <QString>

namespace settings {

// Resolved against the current directory, like every file the programs share.
inline const QString kFileName = QStringLiteral("windowscorvane.ini");
inline const QString kMainSection = QStringLiteral("main");
inline const QString kSiteSection = QStringLiteral("site");

inline const QString kEbId = QStringLiteral("ebId");
inline const QString kEbPswrd = QStringLiteral("ebPswrd");
inline const QString kOfst = QStringLiteral("ofst");
inline const QString kShwTip = QStringLiteral("shwTip");
inline const QString kNxtTip = QStringLiteral("nxtTip");

// Whether the account password is kept in the desktop keyring instead of "ebPswrd".
inline const QString kKeyringSection = QStringLiteral("keyring");
inline const QString kKeyringUse = QStringLiteral("use");

// Where the main window stood and how wide the grid's columns were, kept between runs: the
// window's and the grid header's own saved states, in base64.
inline const QString kLayoutSection = QStringLiteral("layout");
inline const QString kWindowGeometry = QStringLiteral("window");
inline const QString kGridColumns = QStringLiteral("columns");

}  // namespace settings

// The values of the Options tab as the settings file keeps them.
struct Options {
    QString userId;
    QString password;  // in clear here, scrambled in the file
    QString offset = QStringLiteral("30");
    bool showTips = true;
    bool keyring = false;  // the password is kept in the desktop keyring instead

    // Missing keys give the defaults. The file may hold the password: it is narrowed to its
    // owner first, whatever mode an older copy had.
    static Options Load(const QString &settingsFile = settings::kFileName);
    // Writes the keys in the order of the tab; the password is left out when the keyring keeps
    // it, and "use" of [keyring] is written only when the keyring is or was in use. Raises
    // FileError; keys written before the failure stay written.
    void Save(const QString &settingsFile = settings::kFileName) const;
};

// Scheme and authority of each of the site's hosts, such as "http://127.0.0.1:8080".
// The real site's hosts by default; section "site" of the settings file overrides them.
struct SiteHosts {
    QString search;
    QString item;
    QString time;
    QString bid;
    QString connectionKeeper;

    static SiteHosts Load(const QString &settingsFile = settings::kFileName);
};

// The site's pages, each on its own host.
namespace siteaddress {
QString SearchPage(const SiteHosts &hosts);
QString ItemView(const SiteHosts &hosts, const QString &auctionId);
QString OfficialTime(const SiteHosts &hosts);
QString BidPage(const SiteHosts &hosts, const QString &amount, const QString &auctionId);
QString ConnectionKeeper(const SiteHosts &hosts);
}  // namespace siteaddress
