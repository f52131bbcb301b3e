// The report view: an XML report's HTML page in a window of the program's
// own, so that a report shows on any installation, whether or not the
// desktop has a viewer for it. The page is loaded again as the report
// grows; a view still open when the program's main ends is waited for
// until the user closes it (the program's windows would go with it).
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace quo {

class CReportView : public QDialog {
public:
    explicit CReportView(QWidget* parent);
    void load(const QString& file);
    QTextBrowser* page = nullptr;
};

// The front end's show_report_page: stage 0 shows the page, 1 loads it
// again when it is shown; 0 when shown.
int show_report_page(const char* file, int stage);
// Waits while the report view is open.
void wait_for_report_view();

}  // namespace quo
