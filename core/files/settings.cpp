/*
 * Reads the user's options and the site's hosts from the settings file through IniFile, writes the
 * options back, and builds each page address the agents load. The password passes through
 * ScrambleText on save and UnscrambleText on load, with the narrow encoding in between.
 * Options::Load narrows the file to its owner before reading it. Every host has a default, so a
 * file without a "site" section still gives full addresses.
 */
#include "settings.h"

#include "inifile.h"
#include "textfile.h"
#include "texthelpers.h"

#include <QFile>
#include <QUrl>

namespace {

QString withoutTrailingSlash(QString host)
{
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// Percent-encodes everything but unreserved characters, so that a text cut from a page can
// never add or change a query parameter; plain digits and "12.50" pass unchanged.
QString queryValue(const QString &text)
{
    // QUrl::toPercentEncoding encodes the text as UTF-8 and escapes all but letters, digits and
    // "-._~". So "1&x=2" becomes "1%26x%3D2", and a '#' in the text is escaped too.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

Options Options::Load(const QString &settingsFile)
{
    // A missing file is not created here; a present one is narrowed before any byte of it is read.
    if (QFile::exists(settingsFile))
        QFile::setPermissions(settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const IniFile ini(settingsFile);
    const QString &main = settings::kMainSection;
    Options options;
    options.userId = ini.ReadString(main, settings::kEbId, QString());
    // The reverse of Save: the raw bytes are unscrambled, then decoded from the narrow encoding.
    options.password = FromNarrow(UnscrambleText(ini.ReadRaw(main, settings::kEbPswrd, {})));
    options.offset = ini.ReadString(main, settings::kOfst, options.offset);
    options.showTips = ini.ReadBool(main, settings::kShwTip, true);
    options.keyring = ini.ReadBool(settings::kKeyringSection, settings::kKeyringUse, false);
    return options;
}

void Options::Save(const QString &settingsFile) const
{
    IniFile ini(settingsFile);
    const QString &main = settings::kMainSection;
    // Read before any key is written, so that a file that never used the keyring gets no [keyring]
    // section, while a switch from on to off is still recorded.
    const bool keyringBefore =
        ini.ReadBool(settings::kKeyringSection, settings::kKeyringUse, false);
    ini.WriteString(main, settings::kEbId, userId);
    ini.WriteRaw(main, settings::kEbPswrd,
                 keyring ? QByteArray() : ScrambleText(ToNarrow(password)));
    ini.WriteString(main, settings::kOfst, offset);
    ini.WriteBool(main, settings::kShwTip, showTips);
    if (keyring || keyringBefore)
        ini.WriteBool(settings::kKeyringSection, settings::kKeyringUse, keyring);
}

SiteHosts SiteHosts::Load(const QString &settingsFile)
{
    const IniFile ini(settingsFile);
    const QString &s = settings::kSiteSection;
    SiteHosts hosts;
    // Overrides lose their trailing slashes as well as the defaults.
    hosts.search = withoutTrailingSlash(
        ini.ReadString(s, QStringLiteral("search"), QStringLiteral("http://search.ebay.com")));
    hosts.item = withoutTrailingSlash(
        ini.ReadString(s, QStringLiteral("item"), QStringLiteral("http://cgi.ebay.com")));
    hosts.time = withoutTrailingSlash(
        ini.ReadString(s, QStringLiteral("time"), QStringLiteral("http://cgi1.ebay.com")));
    hosts.bid = withoutTrailingSlash(
        ini.ReadString(s, QStringLiteral("bid"), QStringLiteral("http://offer.ebay.com")));
    hosts.connectionKeeper = withoutTrailingSlash(
        ini.ReadString(s, QStringLiteral("conkeep"), QStringLiteral("http://www.corvane.example")));
    return hosts;
}

namespace siteaddress {

QString SearchPage(const SiteHosts &hosts)
{
    return hosts.search + QStringLiteral("/ws/search/AdvSearch?");
}

QString ItemView(const SiteHosts &hosts, const QString &auctionId)
{
    return hosts.item + QStringLiteral("/eBayISAPI.dll?ViewItem&item=") + queryValue(auctionId);
}

QString OfficialTime(const SiteHosts &hosts)
{
    return hosts.time + QStringLiteral("/ws/eBayISAPI.dll?EbayTime");
}

QString BidPage(const SiteHosts &hosts, const QString &amount, const QString &auctionId)
{
    // With amount "12.50" and id "123", the result is hosts.bid followed by the path, with
    // "maxbid=12.50" and "item=123" in place of the two markers.
    QString pathAndQuery = QStringLiteral(
        "/ws/eBayISAPI.dll?maxbid=##MAXBID##&MfcISAPICommand=MakeBid&item=##itemNo##");
    // First occurrence only, as the template has one of each.
    pathAndQuery.replace(pathAndQuery.indexOf(QLatin1String("##MAXBID##")), 10, queryValue(amount));
    pathAndQuery.replace(pathAndQuery.indexOf(QLatin1String("##itemNo##")), 10,
                         queryValue(auctionId));
    return hosts.bid + pathAndQuery;
}

QString ConnectionKeeper(const SiteHosts &hosts)
{
    return hosts.connectionKeeper + QStringLiteral("/conkeep.htm");
}

}  // namespace siteaddress
