#pragma once
// Page capture: pictures of the panel's pages as PNG files or one-page A4 PDFs under
// "./screen_capture/<yyyy-MM-dd>/" (copied to the USB stick when one is present), on
// request or by the print-screen cycle that walks through the pages by itself. The main
// window is the host: it switches pages, sets titles and shows toasts for the cycle.
#include <QObject>
#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>

class QDateTime;
class QMessageBox;
class QWidget;

namespace Mivo {
class DataStore;
}

class PageCapture : public QObject {
    Q_OBJECT
public:
    // Who asked for a picture. Message boxes appear only for a push button.
    enum class Origin {
        Cycle,       // the print-screen cycle (no messages)
        Button,      // a push button (the camera button)
        PrintButton, // a push button whose object name contains "pbPrint" (job report sheet)
    };
    // Title styles: background pictures of topFrame and labelLogo.
    enum class TitleStyle { Keep, Clamp, Ejector, Core, Injection, Temperature };
    // Stack layouts of a cycle row.
    enum class Layout {
        Keep,           // left to the page switch
        Top600,         // top stack 696 x 600 at (0, 100), middle hidden
        Top600Bottom,   // the same with the bottom stack shown
        Top900,         // top stack 696 x 900, middle and bottom hidden
    };

    // What the capture needs of the main window.
    class Host {
    public:
        virtual ~Host() = default;
        virtual QWidget* captureWindow() = 0;            // the main window, rendered
        virtual QString pageTitle() = 0;                 // text of pageTitle
        virtual QWidget* jobReportSheet() = 0;           // the job report dialog, or null
        virtual QString usbFolder() = 0;                 // UsbMedia::usbFolder()
        virtual QMessageBox* messageBox() = 0;           // the shared message box
        virtual void setCameraIcon(const QString& resource) = 0;
        virtual void showToast(const QString& text, int closeAfterMs) = 0; // 0: stays
        virtual void hideToast() = 0;
        virtual void switchPage(int top, int middle, int bottom) = 0;
        virtual void selectTab(const QString& pageClass, int tab) = 0;
        virtual void setPageTitle(const QString& translatedTitle) = 0;
        virtual void setTitleStyleSheets(const QString& topFrame, const QString& labelLogo) = 0;
        virtual void applyLayout(Layout layout) = 0;
        virtual void showEngineerSideMenu() = 0;
    };

    explicit PageCapture(std::shared_ptr<Mivo::DataStore> store, Host* host,
                         const QString& workDir = QStringLiteral("."), QObject* parent = nullptr);
    ~PageCapture() override;

    // The camera button (formGeneral::comPrintScreenReq).
    void cameraButton();
    // One picture (formGeneral::printScreenReq). The page is taken at once; the file is
    // encoded and written on the capture's writer thread, and captureFinished() tells the
    // local file written (empty when nothing could be written) back in this thread, after
    // the operator's message.
    void printScreen(Origin origin);
    // The print-screen step; the refresh cycle calls it on the tick whose counter is 1.
    void cycleStep();

    bool cycleRunning() const;
    int captureCounter() const { return m_counter; }

    // "./screen_capture/<yyyy-MM-dd>/<hh-mm-ss>-" relative to the working folder.
    QString captureBase(const QDateTime& when) const;
    // A title or mould name as a file-name part: letters, digits, blanks, "_", "-" and
    // single dots kept; "/", "\", "..", control and other characters become "_".
    static QString safeName(const QString& text);
    // The two style sheets of a title style (topFrame, labelLogo).
    static QPair<QString, QString> styleSheets(TitleStyle style);
    // Geometry of the three page stacks for a layout (a helper for hosts).
    static void applyLayout(Layout layout, QWidget* top, QWidget* middle, QWidget* bottom);

    // Number of rows of the all-pages table (the last one ends the cycle).
    static int rowCount();

    // What PDFs ended midway (a kill) left in the capture folder `folder`: the printer's
    // scratch files "<yyyy-MM-dd>/<hh-mm-ss>-<name>.pdf.part", regular files that are empty
    // or begin as a PDF, are removed; every other file stays. The paths removed are returned.
    static QStringList removeUnfinishedPdfs(const QString& folder);

signals:
    void pictureWritten(const QString& path);
    void captureFinished(const QString& written);

private:
    struct Job {
        enum Kind { Sheet, Pdf, Png } kind = Png;
        Origin origin = Origin::Cycle;
        QImage image;
        QString relative; // "screen_capture/<date>/<time>-"
        QString base;     // the same under the working folder
        QString name;
        QString usb;
        bool usbKnown = false;
    };
    struct Outcome {
        QString written;
        QString text; // the operator's message, when one is due
        QString informative;
    };
    static Outcome write(const Job& job);
    void delivered(Origin origin, const Outcome& out);

    struct Row;
    static const Row* rows();
    void stopCycle();
    // The operator may have a picture written (report: the job report sheet).
    bool mayCapture(bool report) const;
    void applyRow(const Row& row);
    void applyGroup(int group);
    int schedule() const;
    int value(const char* name) const;
    static QString writePdf(const QString& path, const QImage& image, bool fullPage);
    // The picture as PNG through the panel's writer; false when it was not written whole.
    static bool writePng(const QString& path, const QImage& image);
    void notify(Origin origin, const QString& text, const QString& informative);

    std::shared_ptr<Mivo::DataStore> m_store;
    Host* m_host;
    QString m_workDir;
    int m_counter = 0;
    QThreadPool m_writer;
};
