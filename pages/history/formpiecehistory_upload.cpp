// The XML production event of a cycle ("./SPCdata/<n>.xml") and its HTTP POST to the
// Industry 4.0 server: success deletes the file, failure keeps it as "<n>.xml.err" with the
// error text in "<n>.rep".
#include "formpiecehistory.h"
#include "filewriter.h"

#include "processvalues.h"

#include <datastore.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Relative to the working directory. Creating an event and handling its answer both build their
// paths from this, so they must keep using the same value.
const char* const kEventFolder = "./SPCdata";

// Host written as the event source (a dotted IPv4 address).
QString eventSourceHost()
{
    // The settings are read anew for each event, so a changed host is used from the next event on.
    // Without an entry the loopback address is written.
    QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    return settings.value(QStringLiteral("industry40/eventSourceHost"), QStringLiteral("127.0.0.1")).toString();
}

// Accepts digits only, so a name with a slash or a dot cannot lead to a file outside the event
// folder.
bool isEventNumber(const QString& n)
{
    // An empty name needs its own test, since the loop below would let it pass. A reply without an
    // object name ends here.
    if (n.isEmpty())
        return false;
    for (const QChar c : n)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

// Works in two stages: first the value and tag pairs are collected, then the XML is written from
// the list. A signal's line_id is its place in that list, so a line inserted or removed in the
// middle renumbers all that follow.
QByteArray formPieceHistory::buildXmlProdData(const Clock& clock) const
{
    const Mivo::DataStore& s = *dataStore;
    // The same clock reading appears in two forms: Unix seconds as the event's timestamp and a
    // readable date-time on every signal.
    const QString n = QString::number(clock.unixTime);
    const QString time = clock.startTime.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));

    const auto has = [&s](const char* name) { return s.hasVariable(name); };
    // The server reads the tags: the descriptions as the database writes them, never
    // the operator's language.
    const auto description = [&s, &has](const char* name) {
        // An unknown variable gets its own name as the tag. Its line is still written, so the
        // later line_ids keep their numbers.
        return has(name) ? QString::fromStdString(s.getDescription(std::string(name)).description)
                         : QString::fromLatin1(name);
    };
    // NULs are removed because XML does not allow that character, not even escaped.
    const auto text = [&s](const char* name) {
        QString t = QString::fromUtf8(QByteArray::fromStdString(s.getCString(name)));
        return t.remove(QChar(0));
    };
    const auto engineText = [&s](const char* name, bool stripNul) {
        QString t = QString::fromUtf8(QByteArray::fromStdString(s.getValueAsString(name)));
        return stripNul ? t.remove(QChar(0)) : t;
    };
    // Converts a raw controller value with a factor and fixed decimals, always with a dot: 12345
    // with 0.001 and 3 decimals gives 12.345.
    const auto scaled = [&s](const char* name, double factor, int decimals) {
        return QString::number(double(s.getValueAsFloat(name)) * factor, 'f', decimals);
    };

    // Both halves are strings, so swapping value and tag would compile without a warning.
    QList<QPair<QString, QString>> lines; // value, tag
    const auto add = [&lines](const QString& value, const QString& tag) { lines.append({value, tag}); };
    const auto described = [&](const char* name, const QString& value) { add(value, description(name)); };

    described("MICustName", text("MICustName"));
    described("MIMachModel", text("MIMachModel"));
    // The value is a constant; only the tag comes from the data store.
    described("MIMachIDNum", QStringLiteral("15"));
    described("RvPrdPcs", engineText("RvPrdPcs", true));
    described("RvPrdCycT", scaled("RvPrdCycT", 0.001, 3));
    described("RvPrdInjT", scaled("RvPrdInjT", 0.001, 3));
    described("RvPrdHldStrPos", scaled("RvPrdHldStrPos", 0.01, 2));
    described("RvPrdHldMinPos", scaled("RvPrdHldMinPos", 0.01, 2));
    described("RvPrdDosT", scaled("RvPrdDosT", 0.001, 3));
    described("RvPrdDosP", scaled("RvPrdDosP", 0.01, 2));
    described("RvPrdInjMSpd", scaled("RvPrdInjMSpd", 0.1, 1));
    described("RvPrdDosMSpd", engineText("RvPrdDosMSpd", true));
    described("RvPrdOpnT", scaled("RvPrdOpnT", 0.001, 3));
    described("RvPrdClsT", scaled("RvPrdClsT", 0.001, 3));
    described("RvPrdOpnP", scaled("RvPrdOpnP", 0.01, 2));
    for (int z = 0; z < 10; ++z) {
        // The name is kept in a local because its pointer is used twice, for the tag and for the
        // value.
        const QByteArray zone = QStringLiteral("RvPrdTeZ%1").arg(z).toLatin1();
        described(zone.constData(), scaled(zone.constData(), 0.1, 1));
    }
    described("RvPrdPrzPcs", engineText("RvPrdPrzPcs", true));
    const int lifeTime = s.getValueAsInt("RvMchLvT");
    // One variable fills two lines, so the tags are literals instead of its description: 125
    // minutes become 2 and 5.
    add(QString::number(lifeTime / 60), QStringLiteral("Actual Machine Life-Time [hour]"));
    add(QString::number(lifeTime % 60), QStringLiteral("Actual Machine Life-Time [min]"));
    described("RvPrdLotPcs", engineText("RvPrdLotPcs", true));
    const int good = s.getValueAsInt("RvPrdPcsG");
    const int waste = s.getValueAsInt("RvPrdPcsW");
    described("RvPrdPcsG", QString::number(good));
    described("RvPrdPcsW", QString::number(waste));
    described("RPvCTCycT", engineText("RPvCTCycT", true));
    described("RvPrdHr", scaled("RvPrdHr", 0.1, 1));
    // Dividing as double lets a zero count through without a trap: no good pieces and no waste
    // gives NaN, with waste it gives minus infinity, and the check below catches both. 200 good
    // and 10 waste give 95.00.
    float efficiency = float(double(good - waste) * 100.0 / double(good));
    if (!std::isfinite(efficiency)) {
        // No good piece yet: "nan" or "inf" is no number for the server.
        qDebug() << "production event: efficiency without good pieces written as 0";
        efficiency = 0.0f;
    }
    add(QString::number(double(efficiency), 'f', 2), QStringLiteral("Efficiency: Efficienza reale di produzione"));
    described("RvPrdNcRsEndP", scaled("RvPrdNcRsEndP", 0.001, 2));
    const int endTime = s.getValueAsInt("RvPrdNcTEndP");
    add(QString::number(endTime / 60), QStringLiteral(" Necessary Time at the end of Production [hours]"));
    // Only the minutes left over go under the variable's own description; the full hours are in
    // the line before. 200 gives 3 and 20.
    described("RvPrdNcTEndP", QString::number(endTime % 60));
    described("WhareName", text("WhareName"));
    described("WhareIDCode", text("WhareIDCode"));
    described("OrderIDCode", text("OrderIDCode"));
    QString resin;
    // The description is fetched only for a variable that exists. Otherwise the resin stays empty,
    // but its line is still written.
    if (has("SelResinType")) {
        const Mivo::VariableDescr& d = s.getDescription(std::string("SelResinType"));
        // The stored value is an index into the variable's list of choices, so it is checked
        // against both ends before it is used.
        const int v = s.getValue(d.index).asI32();
        // A value without a place in the list is written as the number.
        resin = v >= 0 && size_t(v) < d.choices.size() ? QString::fromStdString(d.choices[size_t(v)].text)
                                                       : QString::number(v);
    }
    described("SelResinType", resin);
    described("SPcsLot", engineText("SPcsLot", false));
    described("SCntGodPrd", engineText("SCntGodPrd", false));
    described("SMaxCnsWst", engineText("SMaxCnsWst", false));
    // The weight is written under a literal tag, scaled to two decimals: 12340 gives 12.34.
    add(scaled("RvPrdTWghOrd", 0.001, 2), QStringLiteral("Total weight for production Order [Kg.xx]"));
    add(PanelState::currentMould, QStringLiteral("Current mold name used"));
    described("RSMlTck", engineText("RSMlTck", false));
    add(text("MoldIDCode"), QStringLiteral("MoldCode: Codice dello stampo"));
    described("RSMldCav", engineText("RSMldCav", false));
    described("RvPrd29", engineText("RvPrd29", false));
    described("RvPrd29", engineText("RvPrd29", false));
    described("MSAlrPrdRch", engineText("MSAlrPrdRch", false));
    add(QString::number(double(energy.avg5Cycles) * 0.001, 'f', 3), QStringLiteral("KWatt consumption in the last 5 cycles"));

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Collection"));
    xml.writeStartElement(QStringLiteral("Event"));
    xml.writeStartElement(QStringLiteral("Header"));
    xml.writeStartElement(QStringLiteral("Info"));
    xml.writeAttribute(QStringLiteral("notifytype"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("timestamp"), n);
    xml.writeAttribute(QStringLiteral("eventid"), QStringLiteral("100001"));
    xml.writeAttribute(QStringLiteral("reasontype"), QStringLiteral("1"));
    // Closes Info only; Header stays open for Eventsource and root, which are its siblings.
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Eventsource"));
    xml.writeAttribute(QStringLiteral("objecttype"), QStringLiteral("10"));
    xml.writeAttribute(QStringLiteral("discriminator"), QStringLiteral("-1"));
    xml.writeAttribute(QStringLiteral("host"), eventSourceHost());
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("root"));
    xml.writeAttribute(QStringLiteral("objecttype"), QStringLiteral("1024"));
    xml.writeAttribute(QStringLiteral("subobjecttype"), QStringLiteral("1"));
    xml.writeEndElement();
    xml.writeEndElement(); // Header
    xml.writeStartElement(QStringLiteral("Signals"));
    for (int i = 0; i < lines.size(); ++i) {
        xml.writeStartElement(QStringLiteral("Signal"));
        xml.writeAttribute(QStringLiteral("line_id"), QString::number(i));
        // The writer escapes quotes, ampersands and angle brackets in attributes, so names typed
        // by an operator need no treatment of their own.
        xml.writeAttribute(QStringLiteral("value"), lines[i].first);
        xml.writeAttribute(QStringLiteral("time"), time);
        xml.writeAttribute(QStringLiteral("signaled"), QStringLiteral("1"));
        xml.writeAttribute(QStringLiteral("state"), QStringLiteral("0"));
        xml.writeAttribute(QStringLiteral("tag"), lines[i].second);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Signals
    // Also closes Event and Collection, which have no writeEndElement of their own.
    xml.writeEndDocument();
    return out;
}

// Stores the event, then posts it without waiting. The clock's Unix seconds name the file and
// travel with the reply, which is how serviceRequestFinished finds the file again.
void formPieceHistory::createXmlProdData()
{
    const Clock clock = readClock();
    const QString n = QString::number(clock.unixTime);
    const QString path = QLatin1String(kEventFolder) + QLatin1Char('/') + n + QStringLiteral(".xml");
    // Without the folder the event would go out empty and be lost.
    QDir().mkpath(QLatin1String(kEventFolder));
    // The event goes out as built; the file keeps it for a post that fails.
    const QByteArray event = buildXmlProdData(clock);
    // Written before the post, so that the file is in place when the answer comes to rename or
    // remove it.
    FileWriter::write(path, event);
    QNetworkRequest request(QUrl(PanelState::industryServerUrl, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml"));
    QNetworkReply* reply = networkManager->post(request, event);
    // The name must be set before control returns to the event loop, where the answer is handled;
    // a reply without it would be ignored and its file left as it is.
    reply->setObjectName(n);
    // deleteLater waits for the event loop, so other handlers of the finished signal can still
    // read the reply.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void formPieceHistory::serviceRequestFinished(QNetworkReply* reply)
{
    const QString n = reply->objectName();
    if (!isEventNumber(n))
        return; // not one of our posts: its name must never pick a file
    const QString base = QLatin1String(kEventFolder) + QLatin1Char('/') + n;
    // Covers more than connection failures: Qt also reports HTTP error statuses such as 404 or 500
    // as errors here.
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok) {
        // The changed suffix sets a failed event apart from one still waiting for its answer; the
        // error text goes beside it under the same number.
        QFile::rename(base + QStringLiteral(".xml"), base + QStringLiteral(".xml.err"));
        FileWriter::write(base + QStringLiteral(".rep"), reply->errorString().toLocal8Bit());
    } else {
        QFile::remove(base + QStringLiteral(".xml"));
    }
    // Emitted after the files are dealt with, so a receiver called directly finds them in their
    // new state.
    emit xmlEventAnswered(n, ok);
}
