/*
 * Builds a job list entry as one line of JSON and stores it under a name made from the job.
 * write() first gets the name, stops if it is empty, and then passes the finished text as UTF-8 to
 * FileWriter. The text is put together by hand in a fixed order, with quoted() escaping the
 * strings of the job.
 */
#include "jobfile.h"
#include "filewriter.h"

#include <QDir>

QString JobFile::quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (u == '\n')
            out += QStringLiteral("\\n");
        else if (u == '\r')
            out += QStringLiteral("\\r");
        else if (u == '\t')
            out += QStringLiteral("\\t");
        else if (u == '\b')
            out += QStringLiteral("\\b");
        else if (u == '\f')
            out += QStringLiteral("\\f");
        else if (u < 0x20)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString JobFile::text(const JobFileData& job)
{
    QString t = QStringLiteral("{ ");
    auto member = [&t](const char* key, const QString& value) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside a value is left
        // alone.
        t += QStringLiteral(" \"%1\": %2, ").arg(QLatin1String(key), value);
    };
    auto flag = [&t](const char* key, bool on) {
        t += QStringLiteral(" \"%1\":%2, ").arg(QLatin1String(key), quoted(on ? "true" : "false"));
    };
    // %g keeps six significant digits: 12.5 stays 12.5, 1234567 becomes 1.23457e+06.
    const auto number = [](double v) { return QString::asprintf("%g", v); };

    member("Name", quoted(QStringLiteral("Production List")));
    member("Version", quoted(QStringLiteral("0.0.3")));
    member("Customer", quoted(job.customer));
    member("Machine Model", quoted(job.machineModel));
    member("Machine ID", QString::number(job.machineId));
    member("Date", job.date);
    t += QStringLiteral(" \"Variables\": { ");
    if (job.withRecipe) {
        member("RecipesName", quoted(job.recipesName));
        member("OrderCode", quoted(job.jobName));
    }
    flag("StopWaste", job.stop);
    flag("StopLot", job.stop);
    flag("StopOrder", job.stop);
    member("OrderPiecesNum", quoted(QString::number(job.orderPieces)));
    member("LotPieceNum", quoted(QString::number(job.lotPieces)));
    // member() and flag() leave a comma behind, so the last member of an object is written by hand
    // without one.
    t += QStringLiteral(" \"ConsWasteNum\": \"0\"  }, ");
    t += QStringLiteral(" \"ExtraDataSet\": { ");
    member("S_lotIDCode", quoted(job.lotIdCode));
    member("S_ProductionDatasetDescription", quoted(job.datasetDescription));
    member("S_material", quoted(job.material));
    if (job.withCustomerName)
        member("S_customerName", quoted(job.customerName));
    if (job.withHigh)
        member("SHLCycT", number(job.high));
    if (job.withLow)
        member("SLLCycT", number(job.low));
    if (job.withMouldId)
        member("MoldIDCode", quoted(job.mouldId));
    t += QStringLiteral(" \"RSMldCav\": %1 }  } ").arg(job.cavities);
    return t;
}

QString JobFile::fileName(const JobFileData& job)
{
    // A slash would lead into another folder and a NUL character could cut the name short; the
    // empty result tells write() to refuse the job.
    if (job.jobName.contains(QLatin1Char('/')) || job.jobName.contains(QChar(0)))
        return QString();
    return job.jobName + QLatin1Char('_') + job.date + QStringLiteral(".json");
}

bool JobFile::write(const QString& folder, const JobFileData& job)
{
    const QString name = fileName(job);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return FileWriter::write(QDir(folder).filePath(name), text(job).toUtf8());
}
