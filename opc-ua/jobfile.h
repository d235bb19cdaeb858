#pragma once
// A job file for the production page's job list: one line of JSON ("Production List",
// version "0.0.3") built member by member in a fixed order, named
// <JobName>_<date>.json in the job folder.
#include <QString>

struct JobFileData {
    QString jobName;
    QString customer;           // "Customer"
    QString machineModel;       // MIMachModel without NUL characters
    qint64 machineId = 0;       // IDJsonApp
    QString date;               // decimal text: "Date" and the file name
    bool withRecipe = true;     // "RecipesName" and "OrderCode"
    QString recipesName;
    bool stop = true;           // "StopWaste", "StopLot", "StopOrder"
    quint32 orderPieces = 0;
    quint32 lotPieces = 0;
    QString lotIdCode;          // "S_lotIDCode"
    QString datasetDescription; // "S_ProductionDatasetDescription"
    QString material;           // "S_material"
    bool withCustomerName = false;
    QString customerName;       // "S_customerName"
    bool withHigh = false;
    double high = 0.0;          // "SHLCycT"
    bool withLow = false;
    double low = 0.0;           // "SLLCycT"
    bool withMouldId = true;
    QString mouldId;            // "MoldIDCode"
    quint32 cavities = 0;       // "RSMldCav"
};

class JobFile {
public:
    // The document's text (one line; the last character is a blank).
    static QString text(const JobFileData& job);
    // The file name, empty when the job name cannot be a plain file name part.
    static QString fileName(const JobFileData& job);
    // Writes the file into `folder` (replacing one of the same name); false when no file
    // could be written.
    static bool write(const QString& folder, const JobFileData& job);
    // A JSON string literal of `text`.
    static QString quoted(const QString& text);
};
