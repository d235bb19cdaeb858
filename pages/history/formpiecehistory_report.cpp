// Production report ("./production/<ID><time>.json"), production log line
// ("Produzione.csv" in the web folder) and the renewal of the unique job code.
#include "formpiecehistory.h"
#include "filewriter.h"

#include "alarmstatusreport.h"
#include "processvalues.h"
#include "productionvalues.h"
#include "servicevalues.h"

#include <datastore.h>

#include <QDebug>
#include <QFile>

namespace {

// QString::number ignores the locale and writes a dot as the decimal sign, so the result can go
// into the JSON unquoted. Trailing zeros stay: 2350 * 0.1 with one decimal gives 235.0.
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// One JSON object in the report's fixed layout.
class ReportObject {
public:
    // The value is inserted as it stands, so it must already be valid JSON: a number, true or
    // false, or the text() of another object. Plain strings have to go through addText. Members
    // keep the order in which they were added.
    void add(const char* key, const QString& value) { m_members.append({QLatin1String(key), value}); }
    void addText(const char* key, const QString& text) { add(key, AlarmStatusReport::jsonString(text)); }
    // The layout is fixed down to its spaces. A nested object ends in two spaces and a brace, the
    // top-level one in a single space and a brace; an object without members still gives a valid
    // pair of braces.
    QString text(bool topLevel = false) const
    {
        QString s = QStringLiteral("{ ");
        for (int i = 0; i < m_members.size(); ++i) {
            s += QStringLiteral(" \"") + m_members[i].first + QStringLiteral("\": ") + m_members[i].second;
            // The comma goes only between members, because JSON allows none after the last one.
            s += i + 1 < m_members.size() ? QStringLiteral(", ") : QStringLiteral(" ");
        }
        return s + (topLevel ? QStringLiteral("}") : QStringLiteral(" }"));
    }

private:
    QList<QPair<QString, QString>> m_members;
};

// A controller string up to its first NUL, one Latin-1 character per byte.
QString latin1Text(const Mivo::DataStore& store, const char* name)
{
    // The string may carry bytes after its terminator, so the length is cut at the first NUL;
    // without a NUL the whole string is taken.
    const std::string bytes = store.getCString(name);
    const size_t end = bytes.find('\0');
    return QString::fromLatin1(bytes.data(), int(end == std::string::npos ? bytes.size() : end));
}

} // namespace

// Builds both texts whatever the two switches say and writes nothing itself; productionReportStep
// decides what reaches the disk. The job code suffix is read from PanelState during the build, so
// any renewal has to happen before this call.
formPieceHistory::ReportStep formPieceHistory::buildProductionReport(bool waste, int wasteCount)
{
    const Mivo::DataStore& s = *dataStore;
    const auto I = [&s](const char* name) { return s.getValueAsInt(name); };
    const auto F = [&s](const char* name) { return double(s.getValueAsFloat(name)); };
    const auto B = [&s](const char* name) { return s.getValueAsBool(name) ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto N = [](int v) { return QString::number(v); };

    ReportStep step;
    const Clock clock = readClock();
    step.logEnabled = s.getValueAsBool("csvEnabled");
    const int id = I("IDJsonApp");
    // An ID of 0 or below turns the report off even when EnJsonApp is set. productionReportStep
    // repeats this condition, so change both together.
    step.reportEnabled = id >= 1 && s.getValueAsBool("EnJsonApp");

    const QString order = latin1Text(s, "OrderIDCode");
    const QString idText = QString::number(id);
    const int lotPieces = I("RvPrdLotPcs");
    const int goodPieces = I("RvPrdPcsG");
    const int cavities = I("RSMldCav");
    const QString timeText = QString::number(clock.unixTime);
    // Without a cavity count every piece counts as one shot.
    const int shots = I("RvPrdPcs") / (cavities >= 1 ? cavities : 1);
    const int orderPieces = I("SCntGodPrd");
    const int lotTarget = I("SCntGodLot");
    const QString prevCycleTime = fixed(I("RPvCTCycT") * 0.001, 3);
    // The flag chooses between a controller counter held in tenths (1234 gives 123.4) and the
    // energy page's figure. The log line and WattTotProd share this text, so they agree.
    const QString energyTotal = s.getValueAsBool("EnGavazzi") ? fixed(I("KWhGaPrdCo") * 0.1, 1)
                                                              : fixed(double(energy.lastCycle), 1);

    // csvTimeStamp already ends in a semicolon, so the order follows it directly. Every field
    // closes with its own semicolon, the last one too.
    step.logLine = clock.csvTimeStamp + order + QLatin1Char(';') + idText + QLatin1Char(';')
        + (waste ? QStringLiteral("S-Scarto;") : QStringLiteral("P-Produzione;")) + N(shots) + QLatin1Char(';')
        + N(orderPieces) + QLatin1Char(';') + N(wasteCount) + QLatin1Char(';') + energy.watt4gText + QLatin1Char(';')
        + energyTotal + QLatin1Char(';') + prevCycleTime + QLatin1Char(';');

    // Here all NULs are removed and the remaining bytes are joined, unlike latin1Text, which stops
    // at the first one. The bytes are decoded as UTF-8 further down.
    QByteArray model = QByteArray::fromStdString(s.getCString("MIMachModel"));
    model.replace('\0', QByteArray());

    ReportObject temperatures;
    static const char* const kZones[10] = {"Zone01", "Zone02", "Zone03", "Zone04", "Zone05",
                                           "Zone06", "Zone07", "Zone08", "Zone09", "Zone10"};
    // The variables count from 0 and the keys from 1, so RvPrdTeZ0 becomes Zone01. The temporary
    // name lives until the end of the statement, long enough for the lookup.
    for (int z = 0; z < 10; ++z)
        temperatures.add(kZones[z], fixed(I(QStringLiteral("RvPrdTeZ%1").arg(z).toLatin1().constData()) * 0.1, 1));

    const int lifeTime = I("RvMchLvT");
    const int endTime = I("RvPrdNcTEndP");
    // A job without good pieces yet has no efficiency figure: 0 keeps the document valid.
    const float efficiency = goodPieces != 0 ? float(double(goodPieces - wasteCount) * 100.0 / goodPieces) : 0.0f;
    // Only the flag of this conversion matters: the energy text is later inserted unquoted, so
    // anything that does not parse as a number is replaced by 0.0.
    bool numeric = false;
    energy.prevCycleTotalText.toDouble(&numeric);

    ReportObject readOnly;
    readOnly.add("WhareNum", N(shots));
    readOnly.add("CycleTime", fixed(F("RvPrdTCycT") * 0.001, 3));
    readOnly.add("InjectionTime", fixed(I("RvPrdInjT") * 0.001, 3));
    readOnly.add("SwHoldingPoint", fixed(I("RvPrdHldStrPos") * 0.01, 2));
    readOnly.add("EndInjectionPos", fixed(I("RvPrdHldMinPos") * 0.01, 2));
    readOnly.add("DosingTime", fixed(I("RvPrdDosT") * 0.001, 3));
    readOnly.add("EndDosingPos", fixed(I("RvPrdDosP") * 0.01, 2));
    readOnly.add("MaxInjSpeed", fixed(I("RvPrdInjMSpd") * 0.1, 1));
    readOnly.add("MaxDosSpeed", N(I("RvPrdDosMSpd")));
    readOnly.add("OpeningTime", fixed(I("RvPrdOpnT") * 0.001, 3));
    readOnly.add("ClosingTime", fixed(I("RvPrdClsT") * 0.001, 3));
    readOnly.add("EndOpeningPos", fixed(I("RvPrdOpnP") * 0.001, 3));
    readOnly.add("Temperatures", temperatures.text());
    readOnly.add("PartialCnt", N(I("RvPrdPrzPcs")));
    // The life time is split into whole hours and remaining minutes: 125 gives 2 and 5. The time
    // to the end of production is split the same way below.
    readOnly.add("TotWorkHour", N(lifeTime / 60));
    readOnly.add("TotWorkMin", N(lifeTime % 60));
    readOnly.add("LotCounter", N(lotPieces));
    readOnly.add("TotCounter", N(goodPieces));
    readOnly.add("WasteCounter", N(wasteCount));
    readOnly.add("PrevCycleTime", prevCycleTime);
    readOnly.add("HourlyProd", fixed(I("RvPrdHr") * 0.1, 1));
    readOnly.add("Efficiency", fixed(double(efficiency), 2));
    readOnly.add("NecessMat", fixed(I("SWghSht") * 0.1, 1));
    readOnly.add("HEndProd", N(endTime / 60));
    readOnly.add("MEndProd", N(endTime % 60));
    readOnly.add("TotWeight", fixed(F("RvPrdTWghOrd") * 0.1, 1));
    readOnly.add("MissingWeight", fixed(F("RvPrdNcRsEndP") * 0.1, 1));
    // The missing counts are not clamped: a target of 500 with 520 pieces gives -20.
    readOnly.add("MissingLotCnt", N(lotTarget - lotPieces));
    readOnly.add("MissingTotCnt", N(orderPieces - goodPieces));
    readOnly.add("WattPrevCycle", numeric ? energy.prevCycleTotalText : QStringLiteral("0.0"));
    readOnly.add("Watt5Average", fixed(double(energy.avg5Cycles) * 0.001, 3));
    readOnly.add("Watt4gram", fixed(double(energy.perGram), 3));
    readOnly.add("WattTotProd", energyTotal);

    ReportObject whare;
    whare.addText("Name", latin1Text(s, "WhareName"));
    // The job code suffix is added to the code and the order in the report only; the log line
    // carries the bare order.
    whare.addText("Code", latin1Text(s, "WhareIDCode") + PanelState::uniqueJsonCodeTime);
    whare.addText("Order", order + PanelState::uniqueJsonCodeTime);
    // The production page's resin type, as it shows it from its start on.
    whare.addText("Material", PanelState::resinType);
    whare.add("Lots", N(lotTarget));
    whare.add("Total", N(orderPieces));
    whare.add("Waste", N(I("SMaxCnsWst")));
    ReportObject mold;
    mold.addText("Name", PanelState::currentMould);
    mold.add("Width", fixed(F("RSMlTck") * 0.01, 2));
    mold.addText("Code", PanelState::currentMould);
    mold.add("Pieces", N(cavities));
    ReportObject stops;
    stops.add("Waste", B("MSStpCWstP"));
    stops.add("Lot", B("MSAlrLotRch"));
    stops.add("Order", B("MSAlrPrdRch"));
    ReportObject readWrite;
    readWrite.add("Whare", whare.text());
    readWrite.add("Mold", mold.text());
    readWrite.add("Stops", stops.text());
    ReportObject commands;
    commands.add("resetLot", QStringLiteral("false"));
    commands.add("resetOrder", QStringLiteral("false"));
    ReportObject variables;
    // add() stores finished text, so inner objects must be complete before they are added; a
    // member added to one of them afterwards would not appear.
    variables.add("read-only", readOnly.text());
    variables.add("read-write", readWrite.text());
    variables.add("commands", commands.text());

    ReportObject top;
    top.addText("Name", tr("Production List"));
    top.addText("Version", QStringLiteral("0.0.2"));
    top.addText("Customer", N(I("CustomerID")));
    top.addText("Machine Model", QString::fromUtf8(model));
    top.add("Machine ID", idText);
    top.addText("Date", timeText);
    top.add("Variables", variables.text());
    step.report = top.text(true);
    step.reportPath = QStringLiteral("./production/") + idText + timeText + QStringLiteral(".json");
    return step;
}

// Runs in a fixed order: check the switches and the clock, renew the job code if due, build the
// texts, then write them.
void formPieceHistory::productionReportStep(bool waste, int wasteCount)
{
    const Clock clock = readClock();
    const bool logEnabled = dataStore->getValueAsBool("csvEnabled");
    const int id = dataStore->getValueAsInt("IDJsonApp");
    const bool reportEnabled = id >= 1 && dataStore->getValueAsBool("EnJsonApp");
    // A time of 0 means the clock has not run yet. Leaving here keeps reports from being named
    // after time 0 and also skips the code renewal.
    if ((!logEnabled && !reportEnabled) || clock.unixTime == 0)
        return;

    const int cavities = dataStore->getValueAsInt("RSMldCav");
    const int shots = dataStore->getValueAsInt("RvPrdPcs") / (cavities >= 1 ? cavities : 1);
    // A reference, not a copy, so a code changed by the generator is the one written to the file
    // below.
    QString& code = PanelState::uniqueJsonCode;
    // Renewal is due on the first shot or while the code is empty or a placeholder. The division
    // drops the remainder: with 4 cavities, 4 to 7 pieces count as shot 1.
    if (shots == 1 || code.isEmpty() || code == QLatin1String("json") || code.contains(QLatin1String("????"))) {
        if (uniqueCodeGenerator)
            uniqueCodeGenerator();
        // The file is written even when no generator is set; it then holds the code as it was.
        const bool ok = FileWriter::write(QStringLiteral("unique_json_code"), (code + QLatin1Char('\n')).toUtf8());
        qDebug() << "unique_json_code written:" << ok;
    }

    const ReportStep step = buildProductionReport(waste, wasteCount);
    // The block holds back only the report file; the code renewal above and the log line below are
    // not affected.
    if (reportEnabled && !PanelState::jsonReportBlocked) {
        if (!FileWriter::write(step.reportPath, step.report.toUtf8()))
            qDebug() << "production report not written:" << step.reportPath;
    }
    if (logEnabled) {
        // The line feed is added here because logLine comes without one. Writing Latin-1 gives the
        // order code back its original controller bytes.
        const bool ok = FileWriter::append(AlarmStatusReport::productionLogPath(),
                                           (step.logLine + QLatin1Char('\n')).toLatin1());
        qDebug() << "production log line appended:" << ok;
    }
}
